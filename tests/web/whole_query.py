"""A whole query in a real browser: the serial number typed and its details
seen, an option chosen, F5 and the query module's page, back, Sair; the
process exits 0 after the shutdown's calls. Then the page without its token
is refused.

    whole_query.py CONSULTA SCREENSHOT-OR-EMPTY
"""

import sys
import tempfile
import time
from urllib.parse import urlsplit

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

import browser as b

consulta, screenshot = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else "")
trace = tempfile.NamedTemporaryFile(prefix="consulta-trace-", delete=False).name
# Over a slow link: the keys typed while the server's older screens are on
# their way are kept.
br = b.chromium(slow_link_ms=150)
process, address = b.serve(consulta, "--trace", trace)
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    assert entry.accessible_name == "Número de série", entry.accessible_name
    b.wait_for("the option list", lambda: "Status do Número de Série" in
               br.find_element(By.ID, "list").text)
    b.enter_number(br, entry, "KS23A00012345", "RF410FFX-220")
    groups = br.find_element(By.ID, "groups")
    assert "Refrigerador Frost Free 410 L Inox 220 V" in groups.text

    br.find_element(By.XPATH, "//li[contains(., 'Status do Número de Série')]").click()
    b.wait_for("the chosen option", lambda: "Status do Número de Série [KSTP2239]"
               in groups.text.replace("  ", " "))
    if screenshot:
        br.save_screenshot(screenshot)

    # F5 is the window's: the page stays (no reload) and the query runs.
    br.execute_script("window.notReloaded = true")
    ActionChains(br).send_keys(Keys.F5).perform()
    dialog = br.find_element(By.ID, "dialog")
    b.wait_for("the query module's page", lambda: dialog.is_displayed())
    assert br.execute_script("return window.notReloaded === true"), "F5 reloaded the page"
    title = br.find_element(By.ID, "dialog-title").text
    assert "Status" in title, title
    assert "KS23A00012345" in dialog.text, dialog.text
    dialog.find_element(By.XPATH, ".//button[normalize-space()='Voltar']").click()
    b.wait_for("the window again", lambda: not dialog.is_displayed())

    # Back in the field with a click, another number typed at once: the keys
    # go to the field, not to the list the older screens still focus.
    entry.click()
    entry.send_keys(Keys.END, *[Keys.BACKSPACE] * 13)
    b.enter_number(br, entry, "KS22B00480017", "LV12AQ-127")

    br.find_element(By.XPATH, "//button[normalize-space()='F10 Sair']").click()
    assert process.wait(timeout=20) == 0
    shutdown = open(trace, encoding="utf-8").read()
    assert '> PGMS\\UTTASKRG.DLL 1:1"E"' in shutdown, "no registry end in the trace"
    assert "> PGMS\\RLS\\RLSK0417.DLL" in shutdown, "no lock release in the trace"
    b.wait_for("the ended page", lambda: "encerrada" in
               br.find_element(By.ID, "connection").text)

    # Without the token, nothing.
    other, address = b.serve(consulta)
    try:
        root = "{0.scheme}://{0.netloc}/".format(urlsplit(address))
        br.get(root)
        assert "403" in br.find_element(By.TAG_NAME, "body").text
        br.get(root + "0" * 64 + "/")
        assert "403" in br.find_element(By.TAG_NAME, "body").text
    finally:
        other.kill()
        other.wait()
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
print("whole query in the browser: ok")
