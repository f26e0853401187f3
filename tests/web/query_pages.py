"""Query pages in a real browser: values in a definition list, a table under
column headings, a tree's rows indented by their depth, and data shown as
text, never as markup.

    query_pages.py CONSULTA CONSULTA-DATA SAMPLE-FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser as b

consulta, consulta_data, samples = sys.argv[1:4]
NUMBER = "KS23A00012345"
MARKUP = '<img src=x id=injected onerror="document.title=1"> & <b>negrito</b>'

# A cadastro of the test's own: the sample serial numbers, and a note whose
# text is markup.
folder = tempfile.mkdtemp(prefix="query-pages-")
database = os.path.join(folder, "cadastro.db")
notes = os.path.join(folder, "observacoes.csv")
with open(notes, "w", encoding="utf-8") as f:
    f.write('numero_serie,data,autor,texto\n%s,2024-01-02,Ana,"%s"\n'
            % (NUMBER, MARKUP.replace('"', '""')))
for command in (["init"], ["import", os.path.join(samples, "numeros-serie.txt"),
                           os.path.join(samples, "rastreabilidade.csv"), notes]):
    subprocess.run([consulta_data, "--database", database, *command], check=True)

br = b.chromium()
process, address = b.serve(consulta, env={"APP_DATABASE": database})
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    b.wait_for("the option list", lambda: br.find_element(By.ID, "list").text, browser=br)
    b.enter_number(br, entry, NUMBER, "RF410FFX-220")
    dialog = br.find_element(By.ID, "dialog")
    body = br.find_element(By.ID, "dialog-body")

    def query(option):
        br.find_element(By.XPATH, f"//li[contains(., '{option}')]").click()
        b.wait_for(option, lambda: option in br.find_element(By.ID, "groups").text, browser=br)
        ActionChains(br).send_keys(Keys.F5).perform()
        b.wait_for(f"the page of {option}", lambda: dialog.is_displayed(), browser=br)
        assert not body.find_elements(By.TAG_NAME, "pre"), "a query page as preformatted text"

    def back():
        dialog.find_element(By.XPATH, ".//button[normalize-space()='Voltar']").click()
        b.wait_for("the window again", lambda: not dialog.is_displayed(), browser=br)

    # The general data: each label a term, its value the definition.
    query("Dados Gerais do Número de Série")
    terms = [e.text for e in body.find_elements(By.CSS_SELECTOR, "dl dt")]
    values = [e.text for e in body.find_elements(By.CSS_SELECTOR, "dl dd")]
    assert terms[:2] == ["Número de série", "Data de fabricação"], terms
    assert values[:2] == [NUMBER, "15/01/2023"], values
    back()

    # The components: a table whose headings are column headings, a row a
    # component, each deeper one further in.
    query("Rastreabilidade do Número de Série Explodido")
    headings = body.find_elements(By.CSS_SELECTOR, "table thead th")
    assert [h.text for h in headings] == ["Número de série", "Produto", "Descrição",
                                          "Montagem"], [h.text for h in headings]
    assert all(h.get_attribute("scope") == "col" for h in headings)
    first = body.find_elements(By.CSS_SELECTOR, "table tbody td:first-child")
    names = [c.text for c in first]
    assert names[:3] == [NUMBER, "CMP-23-0104571", "MTR-23-0055120"], names
    indent = [float(br.execute_script("return parseFloat(getComputedStyle(arguments[0])"
                                      ".paddingLeft)", c)) for c in first[:3]]
    assert indent[0] < indent[1] < indent[2], f"indents {indent}"
    back()

    # A note that holds markup shows it as text, and runs nothing.
    query("Observação do Número de Série do Produto")
    cells = [c.text for c in body.find_elements(By.CSS_SELECTOR, "table tbody td")]
    assert MARKUP in cells, cells
    assert not br.find_elements(By.ID, "injected"), "the note's markup became an element"
    back()

    # Nothing to show is said in a sentence.
    query("Chamadas por Número de Série")
    said = [p.text for p in body.find_elements(By.TAG_NAME, "p")]
    assert any(s.startswith("Nenhuma chamada registrada") for s in said), said
    back()

    br.find_element(By.XPATH, "//button[normalize-space()='F10 Sair']").click()
    assert process.wait(timeout=20) == 0
finally:
    if process.poll() is None:
        process.kill()
        process.wait()
    b.quit(br)
    shutil.rmtree(folder, ignore_errors=True)
