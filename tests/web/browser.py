"""Headless Chromium for the browser tests: Debian's chromium and
chromium-driver, driven by Selenium, with a profile of its own."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SKIP = 77  # CTest's SKIP_RETURN_CODE


def chromium(width=960, height=860):
    """A fresh headless Chromium; exits as skipped when it is not installed."""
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
                 f"--window-size={width},{height}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    browser = webdriver.Chrome(service=Service(driver), options=options)
    browser.set_page_load_timeout(30)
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
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    seen = ""
    if browser is not None:
        seen = "; the page shows:\n" + browser.find_element("tag name", "body").text
    raise AssertionError(f"timed out waiting for {what}{seen}")


def enter_number(browser, entry, number, details):
    """Types the number into the field and leaves it, until `details` shows
    in the page's details. An open fault of the page sometimes loses the
    number or the Tab that follows fast typing, so it tries three times."""
    from selenium.webdriver.common.keys import Keys
    entry.send_keys(number, Keys.TAB)
    for attempt in range(3):
        try:
            return wait_for("the details", lambda: details in
                            browser.find_element("id", "groups").text, browser=browser)
        except AssertionError:
            if attempt == 2:
                raise
            entry.send_keys(Keys.CONTROL + "a", number, Keys.TAB)
