"""The detail window in a real browser, over a cadastro of many numbers:
opened with F6 on a number, searched by the beginning of another, that one
chosen and handed back to the query window, which validates it.

    detail_search.py CONSULTA CONSULTA-DATA
"""

import os
import shutil
import subprocess
import sys
import tempfile

from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser as b

consulta, consulta_data = sys.argv[1:3]

folder = tempfile.mkdtemp(prefix="detail-search-")
database = os.path.join(folder, "cadastro.db")
for command in (["init"], ["generate", "--serials", "200"]):
    subprocess.run([consulta_data, "--database", database, *command], check=True,
                   stdout=subprocess.DEVNULL)



def until(what, test):
    """b.wait_for, where the page may replace an element while it is read:
    a window of another set builds its form afresh."""
    def fresh():
        try:
            return test()
        except StaleElementReferenceException:
            return None
    return b.wait_for(what, fresh, browser=br)


def entry_named(start):
    entry = br.find_element(By.ID, "entry")
    return entry if entry.accessible_name.startswith(start) else None


def numbers():
    return br.find_element(By.ID, "list")


def highlighted():
    return numbers().find_element(By.CSS_SELECTOR, "li[aria-selected=true]").text


br = b.chromium()
process, address = b.serve(consulta, env={"APP_DATABASE": database})
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    b.enter_number(br, entry, "KSG000000000030", "GFG4-INOX")

    # The detail window opens on the number the query window holds.
    ActionChains(br).send_keys(Keys.F6).perform()
    search = until("the detail window's search", lambda: entry_named("Procurar"))
    until("the stretch around the number", lambda: "KSG000000000030" in numbers().text
          and "KSG000000000010" not in numbers().text)
    assert "KSG000000000030" in highlighted(), highlighted()
    assert "Fogão Gerado 4 Bocas Inox" in br.find_element(By.ID, "groups").text
    assert br.find_element(By.ID, "title").text == "Detalhes do Número de Série"
    assert br.find_element(By.ID, "program").text == "KSTP2211"

    # The beginning of a number, in small letters: the list moves to where
    # it stands, on the first number that begins so (KSG000000000100).
    search.click()
    search.send_keys("ksg0000000001", Keys.TAB)
    until("the stretch of the search", lambda: "KSG000000000100" in numbers().text
          and "KSG000000000030" not in numbers().text)
    until("the highlight on the number found", lambda: "KSG000000000100" in highlighted())

    # Chosen with a click and F5, the number goes back to the query window.
    numbers().find_element(By.XPATH, ".//li[contains(., 'KSG000000000101')]").click()
    until("the click's highlight", lambda: "KSG000000000101" in highlighted())
    br.find_element(By.XPATH, "//button[normalize-space()='F5 Escolher']").click()
    entry = until("the query window again", lambda: entry_named("Número de série"))
    until("the number handed back", lambda: entry.get_attribute("value") == "KSG000000000101")
    until("its details", lambda: "GLV11-127" in br.find_element(By.ID, "groups").text)

    # F10 from the detail window goes back with the number unchanged.
    ActionChains(br).send_keys(Keys.F6).perform()
    until("the detail window again", lambda: entry_named("Procurar"))
    br.find_element(By.XPATH, "//button[normalize-space()='F10 Voltar']").click()
    entry = until("the query window once more", lambda: entry_named("Número de série"))
    until("the number kept", lambda: entry.get_attribute("value") == "KSG000000000101")

    br.find_element(By.XPATH, "//button[normalize-space()='F10 Sair']").click()
    assert process.wait(timeout=20) == 0
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
    shutil.rmtree(folder, ignore_errors=True)
