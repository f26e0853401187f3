"""The example module's window in a real browser (examples/window-module):
launched from the query window, its form comes from its screen set alone,
its entry takes the months, its F5 shows the date the warranty runs to, and
F10 gives the query window back.

    example_window.py CONSULTA MODULE-ROOTS
"""

import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.action_chains import ActionChains

import browser as b

consulta, roots = sys.argv[1], sys.argv[2]
br = b.chromium()
process, address = b.serve(consulta, env={"APP_MODULE_ROOT": roots})
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    b.enter_number(br, entry, "KS23A00012345", "RF410FFX-220")
    br.find_element(By.XPATH, "//li[contains(., 'Garantia Extendida do Número de Série')]").click()
    b.wait_for("the chosen option", lambda: "[KSTP2234]" in br.find_element(By.ID, "groups").text)
    ActionChains(br).send_keys(Keys.F5).perform()

    title = lambda: br.find_element(By.ID, "title").text
    b.wait_for("the example's window", lambda: title() == "Garantia Estendida do Número de Série",
               browser=br)
    assert br.find_element(By.ID, "program").text == "KSTP2234"
    months = b.wait_for("the months' field", lambda: br.find_element(By.ID, "entry"), browser=br)
    assert months.accessible_name == "Meses de extensão", months.accessible_name
    assert "Refrigerador Frost Free 410 L Inox 220 V" in br.find_element(By.ID, "groups").text
    keys = [e.text for e in br.find_elements(By.CSS_SELECTOR, "#buttons button")]
    assert keys == ["F5 Calcular", "F10 Voltar"], keys

    for key in "24":
        months.send_keys(key)
    ActionChains(br).send_keys(Keys.F5).perform()
    # The values after the entry are a group of their own.
    b.wait_for("the warranty's end", lambda: "Garantia até\n02/03/2026" in
               br.find_element(By.ID, "form").text, browser=br)
    assert "Garantia calculada" in br.find_element(By.ID, "message").text

    br.find_element(By.XPATH, "//button[normalize-space()='F10 Voltar']").click()
    b.wait_for("the query window again", lambda: title() == "Consulta de Número de Série",
               browser=br)
    br.find_element(By.XPATH, "//button[normalize-space()='F10 Sair']").click()
    assert process.wait(timeout=20) == 0
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
print("the example's window in the browser: ok")
