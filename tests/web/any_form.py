"""A window the page has never seen, from a server of the test's own: the
page lays out whatever controls a form brings, in their order, and answers
as each asks: two entries, each with its own word, the one in error told by
the message; values under a heading; keys as buttons; and neither the rule
nor the hint that a grid of characters needs. The focus moves through the
server, by Tab as many times as the order of the entries asks.

    any_form.py PAGE-FOLDER
"""

import sys
import time

from selenium.webdriver.common.by import By

import browser as b
from page_server import Server

page_folder = sys.argv[1]

FORM = {"t": "form", "n": 1, "heard": 0, "title": "Cadastro de Cliente", "id": "CLIP0100",
        "focus": 2, "controls": [
            {"kind": "text", "look": "rule", "text": ""},
            {"kind": "entry", "label": "Nome", "value": "ANA", "width": 10, "action": "name",
             "invalid": False},
            {"kind": "entry", "label": "Cidade", "value": "", "width": 8, "action": "city",
             "invalid": True},
            {"kind": "group", "heading": "Totais",
             "values": [{"label": "Compras", "value": "12"}, {"label": "Saldo", "value": "9,50"}]},
            {"kind": "message", "text": "Informe a cidade"},
            {"kind": "key", "words": "F3 Gravar", "key": "f3"},
            {"kind": "key", "words": "Esc Voltar", "key": "esc"},
            {"kind": "text", "look": "hint", "text": "Tab: campo"}]}

server = Server(page_folder)
br = b.chromium()
try:
    server.plan(FORM, keep=True)
    br.get(f"http://127.0.0.1:{server.port}/")
    city = b.wait_for("the second entry", lambda: br.find_element(By.ID, "entry-2"), browser=br)
    name = br.find_element(By.ID, "entry")
    assert br.find_element(By.ID, "title").text == "Cadastro de Cliente"
    assert br.title == "Cadastro de Cliente", br.title
    assert br.find_element(By.ID, "program").text == "CLIP0100"
    assert (name.accessible_name, city.accessible_name) == ("Nome", "Cidade")
    assert name.get_attribute("value") == "ANA"
    b.wait_for("the focus on the second entry", lambda: br.switch_to.active_element == city,
               browser=br)

    # In the order of the controls: the entries, the values, the message, the keys.
    body = br.find_element(By.ID, "form")
    order = [e.get_attribute("id") or e.get_attribute("class")
             for e in body.find_elements(By.XPATH, "./*")]
    assert order == ["entry", "entry", "groups", "message", "buttons"], order
    groups = br.find_element(By.ID, "groups")
    assert groups.find_element(By.TAG_NAME, "h2").text == "Totais"
    assert [e.text for e in groups.find_elements(By.TAG_NAME, "dd")] == ["12", "9,50"]
    message = br.find_element(By.ID, "message")
    assert city.get_attribute("aria-invalid") == "true"
    assert city.get_attribute("aria-errormessage") == message.get_attribute("id")
    assert name.get_attribute("aria-invalid") is None
    keys = [e.text for e in br.find_elements(By.CSS_SELECTOR, "#buttons button")]
    assert keys == ["F3 Gravar", "Esc Voltar"], keys
    assert "Tab: campo" not in br.find_element(By.TAG_NAME, "body").text
    assert not br.find_elements(By.TAG_NAME, "hr")

    # Each entry says its text with its own word.
    city.send_keys("R")
    b.wait_for("the city", lambda: "city R" in server.heard, browser=br)
    # The focus moved back to the first entry: one Tab, the order being
    # the two entries'.
    name.click()
    b.wait_for("the Tab", lambda: "key tab" in server.heard, browser=br)
    name.send_keys("X")
    b.wait_for("the name", lambda: "name ANAX" in server.heard, browser=br)
    time.sleep(0.3)
    assert server.heard.count("key tab") == 1, server.heard

    br.find_element(By.XPATH, "//button[normalize-space()='Esc Voltar']").click()
    b.wait_for("the key", lambda: "key esc" in server.heard, browser=br)
finally:
    b.quit(br)
print("a form never seen on the page: ok")
