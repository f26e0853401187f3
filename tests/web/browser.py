"""Headless Chromium for the browser tests: Debian's chromium and
chromium-driver, driven by Selenium, with a profile of its own."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import NoSuchElementException
from selenium.webdriver.chrome.service import Service

SKIP = 77  # CTest's SKIP_RETURN_CODE


# What a slow network does to the page: every message from the server comes
# `ms` late, so that the user types on while older screens are on their way.
SLOW_LINK = """
  const add = WebSocket.prototype.addEventListener;
  WebSocket.prototype.addEventListener = function (type, listener, options) {
    const late = type === "message" ? (e) => setTimeout(() => listener(e), %d) : listener;
    return add.call(this, type, late, options);
  };"""


def chromium(width=960, height=860, slow_link_ms=0, flags=()):
    """A fresh headless Chromium, its link to the server `slow_link_ms` slow,
    with `flags` added to its command line; exits as skipped when it is not
    installed."""
    binary = shutil.which("chromium")
    driver = shutil.which("chromedriver")
    if not binary or not driver:
        print("chromium and chromium-driver are not installed", file=sys.stderr)
        sys.exit(SKIP)
    profile = tempfile.mkdtemp(prefix="consulta-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = binary
    for flag in ("--headless", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", f"--user-data-dir={profile}",
                 f"--window-size={width},{height}", *flags):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    browser = webdriver.Chrome(service=Service(driver), options=options)
    browser.set_page_load_timeout(30)
    if slow_link_ms:
        browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                {"source": SLOW_LINK % slow_link_ms})
    browser._profile = profile
    return browser


def quit(browser):
    try:
        browser.quit()
    finally:
        shutil.rmtree(browser._profile, ignore_errors=True)


def serve(consulta, *args, env=None):
    """consulta --web 0 started, and the address it prints."""
    process = subprocess.Popen([consulta, "--web", "0", *args], stdout=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, env={**os.environ, **(env or {})},
                               text=True)
    address = process.stdout.readline().strip()
    if not address.startswith("http://127.0.0.1:"):
        process.kill()
        raise AssertionError(f"no address printed: {address!r}")
    return process, address


def wait_for(what, test, timeout=10.0, browser=None):
    """What `test` gives once it is true; an element it looks for may not
    be there yet, since the page builds a form's elements as it comes."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = test()
        except NoSuchElementException:
            value = None
        if value:
            return value
        time.sleep(0.05)
    seen = ""
    if browser is not None:
        seen = "; the page shows:\n" + browser.find_element("tag name", "body").text
    raise AssertionError(f"timed out waiting for {what}{seen}")


def enter_number(browser, entry, number, details):
    """Types the number into the field a key at a time, as a person does,
    leaves it with Tab, and waits for `details` in the page's details."""
    from selenium.webdriver.common.keys import Keys
    for key in number:
        entry.send_keys(key)
    entry.send_keys(Keys.TAB)
    return wait_for("the details", lambda: details in
                    browser.find_element("id", "groups").text, browser=browser)
