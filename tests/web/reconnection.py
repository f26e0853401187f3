"""The page's side of reconnection, against a small server of the test's own
that serves the page and plays, connection by connection, what a server of
many users says: the session's id, a new window in place of a lost one, a
refused user, a full server, a window taken elsewhere or ended; and a server
that refuses the connection before it opens.

    reconnection.py PAGE-FOLDER
"""

import sys
import time

from selenium.webdriver.common.by import By

import browser as b
from page_server import Server

page_folder = sys.argv[1]

# The page's clock ten times as fast, so that its waits between attempts
# take a tenth of the time.
FAST_CLOCK = """
  const setTimeoutAsGiven = window.setTimeout;
  window.setTimeout = (f, ms, ...rest) => setTimeoutAsGiven(f, (ms || 0) / 10, ...rest);"""

WIDTH, HEIGHT = 320, 480


def form(n, value=""):
    """A window taller than the screen, with its field."""
    return {"t": "form", "n": n, "heard": 0, "title": "Janela de teste", "id": "TESTE",
            "focus": 0, "controls": [
                {"kind": "entry", "label": "Número", "value": value, "width": 15,
                 "action": "type", "invalid": False},
                {"kind": "list", "label": "Opções",
                 "items": [f"Opção {i}" for i in range(1, 40)], "current": 0,
                 "action": "choose"},
                {"kind": "message", "text": ""}]}


def note_in_view(br, words):
    """`words` in the note at the top, in view though the page is scrolled
    down."""
    note = br.find_element(By.ID, "connection")
    b.wait_for(f"the note {words!r}", lambda: words in note.text, browser=br)
    assert br.execute_script("return scrollY") > 0, "the page was not scrolled"
    top, bottom = br.execute_script(
        "const r = arguments[0].getBoundingClientRect(); return [r.top, r.bottom]", note)
    assert top >= 0 and bottom <= HEIGHT, f"the note {words!r} at {top}..{bottom}, out of view"


def scrolled_window(br):
    b.wait_for("the window", lambda: "Opção 39" in br.find_element(By.ID, "list").text,
               browser=br)
    br.execute_script("scrollTo(0, document.body.scrollHeight)")


server = Server(page_folder)
br = b.chromium()
br.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FAST_CLOCK})
br.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                   {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
try:
    # The first connection asks for no session; the server names one, and
    # the window is lost. The page asks for its session again; the server
    # has lost it and says so, and the page goes on with the new window that
    # follows.
    server.plan({"t": "session", "id": "a1b2"}, form(1))
    server.plan({"t": "new"}, {"t": "session", "id": "c3d4"}, form(1, "NOVO"), keep=True)
    br.get(f"http://127.0.0.1:{server.port}/")
    b.wait_for("the second connection", lambda: server.count() == 2)
    asked = [session for _, session in server.connections]
    assert asked == [None, "a1b2"], f"the connections asked for {asked}"
    entry = br.find_element(By.ID, "entry")
    b.wait_for("the new window", lambda: entry.get_attribute("value") == "NOVO", browser=br)
    scrolled_window(br)
    note_in_view(br, "A janela anterior foi encerrada; esta é uma janela nova.")
    entry.send_keys("X")
    b.wait_for("the new window's field", lambda: "type NOVOX" in server.heard)

    # A reload asks for the latest session; each way the server turns the
    # window away is said in view, the form disabled, and no retry follows.
    endings = [("refused", "Acesso recusado: este usuário não pode abrir a janela."),
               ("full", "O servidor está cheio; tente de novo mais tarde."),
               ("taken", "A janela foi aberta em outra aba ou outro navegador."),
               ("end", "A janela foi encerrada. Pode fechar esta aba.")]
    for message, words in endings:
        server.plan({"t": "session", "id": "c3d4"}, form(1), {"t": message})
        before = server.count()
        br.refresh()
        b.wait_for("the reload's connection", lambda: server.count() == before + 1)
        assert server.asked() == "c3d4", f"the reload asked for {server.asked()!r}"
        b.wait_for(f"the note of {message!r}",
                   lambda: words in br.find_element(By.ID, "connection").text, browser=br)
        br.execute_script("scrollTo(0, document.body.scrollHeight)")
        note_in_view(br, words)
        assert not br.find_element(By.ID, "entry").is_enabled(), f"the field after {message!r}"
        time.sleep(1.5)  # 15 s of the page's time
        assert server.count() == before + 1, f"the page tried again after {message!r}"

    # A connection that never opens is tried again a few times, each time
    # later, and then the page says it cannot reach the server.
    server.refusing = True
    before = server.count()
    br.refresh()
    note = br.find_element(By.ID, "connection")
    b.wait_for("the note that the server cannot be reached",
               lambda: "Não foi possível conectar ao servidor" in note.text, timeout=20,
               browser=br)
    tries = [t for t, _ in server.connections[before:]]
    time.sleep(2)  # 20 s of the page's time
    assert server.count() == before + len(tries), "the page went on trying"
    assert 3 <= len(tries) <= 10, f"{len(tries)} tries"
    gaps = [later - earlier for earlier, later in zip(tries, tries[1:])]
    assert gaps[-1] > 2 * gaps[0], f"no back-off between the tries: {gaps}"
    assert not [e for e in br.find_elements(By.ID, "entry") if e.is_enabled()]
finally:
    b.quit(br)
print("reconnection on the page: ok")
