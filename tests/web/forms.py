"""The window in a browser as people use forms, on a screen 320 pixels wide:
the caret stays where the user types, a full field refuses the key and says
so, the field in error says why, Tab reaches every control, the list takes
digits, page keys and Enter, the chosen option stands out, nothing scrolls
sideways, the note that the window ended is in view, and F11 and F12 stay
the browser's.

    forms.py CONSULTA
"""

import re
import sys
import tempfile

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser as b

consulta = sys.argv[1]
trace = tempfile.NamedTemporaryFile(prefix="consulta-trace-", delete=False).name
NUMBER = "KS23A00012345"

# Every flash of the window, counted as it starts.
COUNT_BELLS = """
  window.bells = 0;
  new MutationObserver(() => {
    if (document.getElementById("window").classList.contains("bell")) ++window.bells;
  }).observe(document.getElementById("window"), { attributes: true, attributeFilter: ["class"] });"""


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b_ = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b_


def contrast(one, other):
    light, dark = sorted((luminance(one), luminance(other)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def colours(br, element):
    """The background an element shows (its own, or the nearest one behind
    it) and its text colour, as RGB."""
    seen = br.execute_script("""
      const style = getComputedStyle(arguments[0]);
      let e = arguments[0], back = getComputedStyle(e).backgroundColor;
      while (e && /rgba\\(.*, 0\\)|transparent/.test(back)) {
        e = e.parentElement;
        back = e ? getComputedStyle(e).backgroundColor : "rgb(255, 255, 255)";
      }
      return [back, style.color];""", element)
    return [tuple(int(n) for n in re.findall(r"\d+", c)[:3]) for c in seen]


br = b.chromium()
br.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                   {"width": 320, "height": 640, "deviceScaleFactor": 1, "mobile": False})
process, address = b.serve(consulta, "--trace", trace)
try:
    br.get(address)
    br.execute_script(COUNT_BELLS)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    listbox = br.find_element(By.ID, "list")
    b.wait_for("the option list", lambda: listbox.text, browser=br)
    value = lambda: entry.get_attribute("value")
    caret = lambda: br.execute_script("return arguments[0].selectionStart", entry)
    bells = lambda: br.execute_script("return window.bells")

    # A small letter typed mid-field comes back a capital with the caret
    # after it, and the next key lands there too.
    for key in "KS230012345":
        entry.send_keys(key)
    b.wait_for("the typed number", lambda: value() == "KS230012345", browser=br)
    entry.send_keys(Keys.HOME, *[Keys.RIGHT] * 4, "a")
    b.wait_for("the capital", lambda: value() == "KS23A0012345", browser=br)
    assert caret() == 5, f"caret at {caret()} after the letter, not 5"
    entry.send_keys("0")
    b.wait_for("the next key at the caret", lambda: value() == NUMBER, browser=br)

    # A full field refuses a key typed mid-field, keeps its last character,
    # says so, rings, and marks the field in error with the message.
    entry.send_keys(Keys.END, "XY")
    b.wait_for("a full field", lambda: value() == NUMBER + "XY", browser=br)
    assert entry.get_attribute("aria-invalid") is None
    rung = bells()
    entry.send_keys(Keys.HOME, Keys.RIGHT, "Z")
    message = br.find_element(By.ID, "message")
    b.wait_for("the refusal", lambda: "15" in message.text, browser=br)
    assert value() == NUMBER + "XY", value()
    assert bells() > rung, "the refused key was not shown"
    assert entry.get_attribute("aria-invalid") == "true"
    for attribute in ("aria-describedby", "aria-errormessage"):
        assert entry.get_attribute(attribute) == message.get_attribute("id"), attribute
    # A refused character rings too; the next good key takes the error away.
    rung = bells()
    entry.send_keys(Keys.END, Keys.BACKSPACE, Keys.BACKSPACE, "!")
    b.wait_for("the bell for a refused character", lambda: bells() > rung, browser=br)
    b.wait_for("the character taken away", lambda: value() == NUMBER, browser=br)
    entry.send_keys(Keys.BACKSPACE)
    b.wait_for("the number put right", lambda: value() == NUMBER[:-1], browser=br)
    entry.send_keys(NUMBER[-1])
    b.wait_for("no field in error", lambda: entry.get_attribute("aria-invalid") is None,
               browser=br)

    # Tab: the field to the list, then every button of the footer in turn.
    entry.send_keys(Keys.TAB)
    b.wait_for("the details", lambda: "RF410FFX-220" in br.find_element(By.ID, "groups").text,
               browser=br)
    b.wait_for("the list focused", lambda: br.switch_to.active_element == listbox, browser=br)
    footer = [button.text for button in br.find_elements(By.CSS_SELECTOR, "#buttons button")]
    assert "F10 Sair" in footer and "F5 Consultar" in footer, footer
    reached = []
    for _ in footer:
        ActionChains(br).send_keys(Keys.TAB).perform()
        reached.append(br.switch_to.active_element.text)
    assert reached == footer, f"Tab reached {reached}"
    ActionChains(br).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    assert br.switch_to.active_element.text == footer[-2]

    # Nothing scrolls sideways, with the details shown.
    width = br.execute_script("return [document.documentElement.scrollWidth, innerWidth]")
    assert width[0] <= width[1], f"{width[0]} pixels wide in a window of {width[1]}"

    # The chosen option stands out by 3:1 from the others, focused or not.
    def chosen_stands_out(where):
        chosen = listbox.find_element(By.CSS_SELECTOR, "li[aria-selected='true']")
        other = listbox.find_element(By.CSS_SELECTOR, "li[aria-selected='false']")
        back, text = colours(br, chosen)
        ratio = contrast(back, colours(br, other)[0])
        assert ratio >= 3, f"chosen option {ratio:.2f}:1 against the others, {where}"
        assert contrast(back, text) >= 4.5, f"chosen option's text {where}"
    chosen_stands_out("with the focus on a button")

    # The list's keys, each choosing an option; Enter chooses the one it is on.
    options = listbox.find_elements(By.TAG_NAME, "li")
    groups = br.find_element(By.ID, "groups")

    def wait_chosen(option):
        text = options[option - 1].text.split(" ", 1)[1]
        b.wait_for(f"option {option} chosen",
                   lambda: text in groups.text and
                   options[option - 1].get_attribute("aria-selected") == "true", browser=br)
    options[0].click()
    wait_chosen(1)
    b.wait_for("the list focused", lambda: br.switch_to.active_element == listbox, browser=br)
    chosen_stands_out("in the focused list")
    for key, option in (("3", 3), (Keys.PAGE_DOWN, len(options)), (Keys.PAGE_UP, 1),
                        ("2", 2)):
        ActionChains(br).send_keys(key).perform()
        wait_chosen(option)
    # Enter chooses the option it is on and starts its query, as F5 does.
    ActionChains(br).send_keys(Keys.ENTER).perform()
    dialog = br.find_element(By.ID, "dialog")
    b.wait_for("the query module's page", lambda: dialog.is_displayed(), browser=br)
    dialog.find_element(By.XPATH, ".//button[normalize-space()='Voltar']").click()
    b.wait_for("the window again", lambda: not dialog.is_displayed(), browser=br)
    b.wait_for("the list focused again", lambda: br.switch_to.active_element == listbox,
               browser=br)
    # Shift+Tab goes back from the list to the field.
    ActionChains(br).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
    b.wait_for("the field focused", lambda: br.switch_to.active_element == entry, browser=br)

    # The note that the window ended is in view, however far down the page is.
    sair = br.find_element(By.XPATH, "//button[normalize-space()='F10 Sair']")
    br.execute_script("arguments[0].scrollIntoView(); scrollTo(0, document.body.scrollHeight)",
                      sair)
    assert br.execute_script("return scrollY") > 0, "the page is not taller than the window"
    sair.send_keys(Keys.ENTER)
    assert process.wait(timeout=20) == 0
    note = br.find_element(By.ID, "connection")
    b.wait_for("the ended note", lambda: "encerrada" in note.text, browser=br)
    top, bottom = br.execute_script(
        "const r = arguments[0].getBoundingClientRect(); return [r.top, r.bottom]", note)
    assert top >= 0 and bottom <= 640, f"the note is at {top}..{bottom}, out of view"

    # F1 to F10 are the window's; F11 and F12 stay the browser's.
    for n in range(1, 13):
        prevented = br.execute_script("""
          const e = new KeyboardEvent("keydown", { key: arguments[0], bubbles: true,
                                                   cancelable: true });
          document.body.dispatchEvent(e);
          return e.defaultPrevented;""", f"F{n}")
        assert prevented == (n <= 10), f"F{n} {'' if prevented else 'not '}taken by the page"
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
print("forms in the browser: ok")
