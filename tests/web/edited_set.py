"""The installed screen set, edited as tests/support/edited-set.sed edits it
and searched in front of the tree: the page shows what the file now says,
with nothing built again. The batch comes first among the details under its
new label, the date of manufacture last, each with its own value, and F10's
button has its new words and still ends the window.

    edited_set.py CONSULTA SED-SCRIPT MODULE-TREE
"""

import os
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.common.by import By

import browser as b

consulta, edit, tree = sys.argv[1:4]
root = tempfile.mkdtemp(prefix="consulta-edited-set-")
os.makedirs(f"{root}/PGMS/KST")
with open(f"{root}/PGMS/KST/KSTP2210.toml", "w") as edited:
    subprocess.run(["sed", "-f", edit, f"{tree}/PGMS/KST/KSTP2210.toml"], stdout=edited,
                   check=True)
# The compiled form of the set as it was stays beside it, as an edit of the
# installed file leaves it.
shutil.copy(f"{tree}/PGMS/KST/KSTP2210.toml.compiled", f"{root}/PGMS/KST/")

br = b.chromium()
process, address = b.serve(consulta, env={"APP_MODULE_ROOT": f"{root}:{tree}"})
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    b.enter_number(br, entry, "KS23A00012345", "L2301-FAB01-T1")
    details = br.find_element(By.XPATH, "//section[h2='Detalhes do número de série']")
    pairs = list(zip([e.text for e in details.find_elements(By.TAG_NAME, "dt")],
                     [e.text for e in details.find_elements(By.TAG_NAME, "dd")]))
    assert pairs[0] == ("Lote", "L2301-FAB01-T1"), pairs
    assert pairs[-1] == ("Data de fabricação", "15/01/2023"), pairs
    assert "Lote de fabricação" not in [label for label, _ in pairs], pairs
    keys = [e.text for e in br.find_elements(By.CSS_SELECTOR, "#buttons button")]
    assert "F10 Encerrar" in keys and "F10 Sair" not in keys, keys
    # Under its new words the key still ends the window.
    br.find_element(By.XPATH, "//button[normalize-space()='F10 Encerrar']").click()
    assert process.wait(timeout=20) == 0
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
    shutil.rmtree(root, ignore_errors=True)
print("the edited screen set in the page: ok")
