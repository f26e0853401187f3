"""A lost connection ends the window after the set time, the shutdown run;
a reload within that time takes up the same dialogue.

    lost_connection.py CONSULTA
"""

import sys
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser as b

consulta = sys.argv[1]
grace = 8
trace = tempfile.NamedTemporaryFile(prefix="consulta-trace-", delete=False).name
# The browser first: the set time runs from the start until a page connects.
br = b.chromium()
process, address = b.serve(consulta, "--trace", trace,
                           env={"APP_SCREEN_WEB_GRACE": str(grace)})
try:
    br.get(address)
    entry = b.wait_for("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    b.wait_for("the option list", lambda: br.find_element(By.ID, "list").text)
    b.enter_number(br, entry, "KS23A00012345", "RF410FFX-220")

    # A reload is the same dialogue: the number and its details are still there.
    br.refresh()
    b.wait_for("the same dialogue", lambda: "RF410FFX-220" in
               br.find_element(By.ID, "groups").text)
    assert br.find_element(By.ID, "entry").get_attribute("value") == "KS23A00012345"

    # The tab goes away: after the set time the window ends as on Sair.
    br.get("about:blank")
    lost = time.monotonic()
    assert process.wait(timeout=grace + 15) == 0
    took = time.monotonic() - lost
    assert took >= grace - 0.5, f"ended after {took:.1f} s, before the set {grace} s"
    shutdown = open(trace, encoding="utf-8").read()
    assert '> PGMS\\UTTASKRG.DLL 1:1"E"' in shutdown, "no registry end in the trace"
    assert "> PGMS\\RLS\\RLSK0417.DLL" in shutdown, "no lock release in the trace"
finally:
    b.quit(br)
    if process.poll() is None:
        process.kill()
print(f"lost connection ended the window after {took:.1f} s: ok")
