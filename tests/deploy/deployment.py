"""The many-user server as it is deployed: Debian's nginx, with the shipped
site file, in front of consulta-web-many started as its unit starts it, over
TLS with a certificate made for the test and users signed in from a password
file. Only paths, addresses and ports are put in place of the shipped ones.

A whole query runs in headless Chromium through https; the socket is closed
to anyone but nginx; plain HTTP only sends to https; a user header the
client forges changes no one's level, and another site's page opens no
window; a request without sign-in gets 401 and no window; and the server
stopped as systemd stops it ends cleanly.

Then, with a short grace and room for one window, the page as its user
meets it through nginx: a reload mid-dialogue takes the same window up,
with the number typed and the option chosen; a connection lost past the
grace says in words that the earlier window ended and this is a new one; a
full server and a refused user each say so in their own words and are not
tried again (nginx's access log counts the WebSockets).

    deployment.py SOURCE_DIR CONSULTA_WEB_MANY
"""

import base64
import grp
import http.client
import json
import os
import pwd
import re
import secrets
import shlex
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser as b  # noqa: E402

source, many = sys.argv[1], sys.argv[2]
NAME = "consulta.example.com"
LEVELS = {"ana": 5, "bruno": 2}
NGINX_USER = "www-data"  # the user Debian's nginx workers run as
OUTSIDER = "nobody"  # any local user that is not in the socket's group

nginx = shutil.which("nginx", path=os.environ.get("PATH", "") + ":/usr/sbin")
if not nginx:
    print("nginx is not installed", file=sys.stderr)
    sys.exit(b.SKIP)
as_root = os.geteuid() == 0


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs).stdout


def put(text, old, new):
    """`text` with `old` replaced by `new`: `old` must be there, or the
    shipped file has changed under the test."""
    assert old in text, f"{old!r} is no longer in the shipped file"
    return text.replace(old, new)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port)).close()
        return True
    except ConnectionRefusedError:
        return False


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def make_certificate(dir):
    """A CA of the test's own and the server's certificate from it."""
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    run("openssl", "req", "-x509", *ec, "-keyout", f"{dir}/ca.key", "-out", f"{dir}/ca.pem",
        "-days", "1", "-subj", "/CN=consulta deployment test CA")
    run("openssl", "req", *ec, "-keyout", f"{dir}/server.key", "-out", f"{dir}/server.csr",
        "-subj", f"/CN={NAME}")
    with open(f"{dir}/san", "w") as f:
        f.write(f"subjectAltName=DNS:{NAME},IP:127.0.0.1\n")
    run("openssl", "x509", "-req", "-in", f"{dir}/server.csr", "-CA", f"{dir}/ca.pem",
        "-CAkey", f"{dir}/ca.key", "-CAcreateserial", "-days", "1", "-extfile", f"{dir}/san",
        "-out", f"{dir}/server.pem")


def spki_hash(certificate):
    """What Chromium is told to accept: the server key's SHA-256, base64."""
    key = run("openssl", "x509", "-in", certificate, "-pubkey", "-noout")
    der = run("openssl", "pkey", "-pubin", "-outform", "der", input=key)
    digest = run("openssl", "dgst", "-sha256", "-binary", input=der)
    return base64.b64encode(digest).decode()


def make_passwords(path, passwords):
    with open(path, "w") as f:
        for user, password in passwords.items():
            hashed = run("openssl", "passwd", "-6", "-stdin", input=password.encode())
            f.write(f"{user}:{hashed.decode().strip()}\n")


def site_file(dir, https, http):
    """The shipped site with this test's paths and loopback ports."""
    text = open(f"{source}/host/deploy/nginx-site.conf", encoding="utf-8").read()
    text = put(text, "listen 80;", f"listen 127.0.0.1:{http};")
    text = put(text, "listen 443 ssl;", f"listen 127.0.0.1:{https} ssl;")
    # IPv6's loopback address where the machine has one; the lines go
    # where it has none.
    six = "[::1]:" if has_ipv6_loopback() else None
    text = put(text, "listen [::]:80;", f"listen {six}{http};" if six else "")
    text = put(text, "listen [::]:443 ssl;", f"listen {six}{https} ssl;" if six else "")
    text = put(text, f"/etc/ssl/certs/{NAME}.pem", f"{dir}/server.pem")
    text = put(text, f"/etc/ssl/private/{NAME}.key", f"{dir}/server.key")
    text = put(text, "/etc/nginx/consulta.htpasswd", f"{dir}/htpasswd")
    text = text.replace("/var/log/nginx/access.log", f"{dir}/nginx/access.log")
    return put(text, "unix:/run/consulta/web.sock:", f"unix:{dir}/run/web.sock:")


def nginx_conf(dir):
    """The main file Debian's nginx.conf stands for: the site inside the
    http block, everything nginx writes in the test's folder."""
    temp = "".join(f"  {kind}_temp_path {dir}/nginx/{kind};\n"
                   for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return (f"{'user ' + NGINX_USER + ';' if as_root else ''}\n"
            f"daemon off;\nworker_processes 1;\npid {dir}/nginx/nginx.pid;\n"
            f"error_log {dir}/nginx/error.log;\nevents {{ worker_connections 64; }}\n"
            f"http {{\n  access_log {dir}/nginx/access.log;\n{temp}"
            f"  include {dir}/site.conf;\n}}\n")


def unit_setting(name):
    unit = open(f"{source}/host/deploy/consulta-web-many.service.in", encoding="utf-8").read()
    return re.search(rf"^{name}=(.*)$", unit, re.M).group(1)


def unit_command(dir, https):
    """The unit's ExecStart, with the test's paths and a trace of each
    window, so that the level a window runs at can be read."""
    line = unit_setting("ExecStart")
    line = put(line, "@BINDIR@/consulta-web-many", many)
    line = put(line, "/run/consulta/web.sock", f"{dir}/run/web.sock")
    line = put(line, "/etc/consulta/levels", f"{dir}/levels")
    line = put(line, f"https://{NAME}", f"https://{NAME}:{https}")
    return shlex.split(line) + ["--trace-dir", f"{dir}/traces"]


def wait_until(what, test, timeout=15.0):
    return b.wait_for(what, test, timeout=timeout)


def traces(dir):
    return {name: open(f"{dir}/traces/{name}", encoding="utf-8", errors="replace").read()
            for name in os.listdir(f"{dir}/traces")}


def level_of(trace):
    """CA-LEVEL, which follows the terminal's name in the common area."""
    found = re.search(r"TERMINAL-01 +(\d)", trace)
    return int(found.group(1)) if found else None


class Site:
    """Requests to nginx as a browser sends them, on 127.0.0.1."""

    def __init__(self, dir, port, passwords):
        self.port, self.passwords = port, passwords
        self.ca = f"{dir}/ca.pem"
        self.tls = ssl.create_default_context(cafile=self.ca)
        self.origin = f"https://{NAME}:{port}"

    def sign_in(self, user, password=None):
        password = self.passwords[user] if password is None else password
        return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()

    def get(self, path, headers):
        connection = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.tls,
                                                 timeout=10)
        try:
            connection.putrequest("GET", path, skip_host=True)
            for name, value in [("Host", f"{NAME}:{self.port}"), *headers]:
                connection.putheader(name, value)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.read().decode("utf-8", "replace")
        finally:
            connection.close()

    def window(self, headers, origin=None, host=None):
        """The window's first form, or its refusal, on a WebSocket opened as
        the page opens it (or from the page of `origin`, sent to `host`); or
        the handshake's status when it is refused."""
        import websocket
        try:
            ws = websocket.create_connection(
                f"wss://127.0.0.1:{self.port}/ws", host=host or f"{NAME}:{self.port}",
                origin=origin or self.origin, header=[f"{n}: {v}" for n, v in headers],
                sslopt={"ca_certs": self.ca}, timeout=15)
        except websocket.WebSocketBadStatusException as e:
            return e.status_code
        try:
            while True:  # past "busy" and the like, to the window or its refusal
                message = json.loads(ws.recv())
                if message.get("t") in ("form", "refused", "full", "end"):
                    return message
        finally:
            ws.close()


def said(answer):
    """A window's answer in short: its message's kind, or a status."""
    return answer["t"] if isinstance(answer, dict) else answer


def check_socket_is_the_proxys_only(dir, front):
    """The server listens on nothing but its socket, and a local user outside
    the socket's group cannot connect to it, where nginx's user can."""
    fds = f"/proc/{front.pid}/fd"
    sockets = {os.readlink(f"{fds}/{fd}") for fd in os.listdir(fds)}
    inodes = {s[len("socket:["):-1] for s in sockets if s.startswith("socket:[")}
    for table in ("tcp", "tcp6", "udp", "udp6"):
        for row in open(f"/proc/net/{table}").read().splitlines()[1:]:
            assert row.split()[9] not in inodes, f"the server has a {table} socket: {row}"
    mode = os.stat(f"{dir}/run/web.sock").st_mode & 0o777
    assert mode & 0o007 == 0, f"the socket is open to others: {oct(mode)}"
    if not as_root:
        print("not root: a connection as another user is not tried")
        return
    connect = ("import socket, sys\ns = socket.socket(socket.AF_UNIX)\n"
               "try:\n  s.connect(sys.argv[1])\nexcept PermissionError:\n  sys.exit(13)\n")
    for user, status in ((OUTSIDER, 13), (NGINX_USER, 0)):
        group = grp.getgrgid(pwd.getpwnam(user).pw_gid).gr_name
        done = subprocess.run([sys.executable, "-c", connect, f"{dir}/run/web.sock"], user=user,
                              group=group, extra_groups=[], cwd="/")
        assert done.returncode == status, f"a connection as {user}: status {done.returncode}"


def check_plain_http_only_sends_to_https(port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.request("GET", "/ws?session=1", headers={"Host": "evil.example"})
        response = connection.getresponse()
        assert (response.status, response.getheader("Location")) == \
            (301, f"https://{NAME}/ws?session=1"), (response.status, response.getheaders())
    finally:
        connection.close()


# What the window's page holds before any window is drawn on it.
PAGE = '<form id="form"'


def check_sign_in_and_forged_users(dir, site):
    """Nothing without sign-in; the user is the one signed in, whatever user
    header the client sends."""
    before = set(traces(dir))
    status, body = site.get("/", [])
    assert status == 401, f"the page without sign-in: {status}"
    assert PAGE not in body
    assert site.get("/", [("Authorization", site.sign_in("ana", "wrong"))])[0] == 401
    status, body = site.get("/", [("Authorization", site.sign_in("ana"))])
    assert status == 200 and PAGE in body, f"the page signed in: {status}"
    assert site.window([("X-Forwarded-User", "ana")]) == 401, "a window without sign-in"
    # Another site's page, also as a name of its own rebound to this address.
    ana = [("Authorization", site.sign_in("ana"))]
    for host in (None, "evil.example"):
        status = site.window(ana, origin="https://evil.example", host=host)
        assert status == 403, f"a page of another site, sent to {host}: {said(status)}"

    forged = [  # (signed in as, headers the client adds, the level the window runs at)
        ("ana", [("X-Forwarded-User", "bruno")], 5),
        ("ana", [("X_Forwarded_User", "bruno")], 5),
        ("ana", [("x-forwarded-user", "bruno"), ("X_Forwarded_User", "bruno")], 5),
        ("bruno", [("X-Forwarded-User", "ana"), ("X-Forwarded-User", "ana")], 2),
        ("carla", [("X-Forwarded-User", "ana")], None),  # signed in, but no level
    ]
    for user, headers, level in forged:
        first = site.window([("Authorization", site.sign_in(user)), *headers])
        case = f"{user} with {headers}: {said(first)}"
        if level is None:
            assert first == {"t": "refused"}, case
            continue
        assert first["t"] == "form", case
        new = wait_until("the window's trace", lambda: [
            t for n, t in traces(dir).items() if n not in before and level_of(t) is not None])
        levels = [level_of(t) for t in new]
        assert levels == [level], f"{case}: windows at levels {levels}"
        before = set(traces(dir))
    time.sleep(1)
    assert all(level_of(t) is None for n, t in traces(dir).items() if n not in before), \
        "a window was started for a user without a level"


def signed_in_browser(spki):
    # The test's CA is taken for this certificate only (in place of
    # --ignore-certificate-errors), and the name is the loopback address.
    return b.chromium(flags=(f"--ignore-certificate-errors-spki-list={spki}",
                             f"--host-resolver-rules=MAP {NAME} 127.0.0.1"))


def page_address(site, user):
    return f"https://{user}:{site.passwords[user]}@{NAME}:{site.port}/"


def number_entered(br, site):
    """The window opened as ana, and a number typed in with its details shown."""
    from selenium.webdriver.common.by import By
    br.get(page_address(site, "ana"))
    entry = wait_until("the serial-number field", lambda: br.find_element(By.ID, "entry"))
    wait_until("the option list", lambda: "Status do Número de Série" in
               br.find_element(By.ID, "list").text)
    b.enter_number(br, entry, "KS23A00012345", "RF410FFX-220")


def check_whole_query(dir, site, spki):
    """Signed in through the URL, a whole query, as a person makes it."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.action_chains import ActionChains

    br = signed_in_browser(spki)
    before = set(traces(dir))
    try:
        number_entered(br, site)
        br.find_element(By.XPATH, "//li[contains(., 'Status do Número de Série')]").click()
        ActionChains(br).send_keys(Keys.F5).perform()
        dialog = br.find_element(By.ID, "dialog")
        wait_until("the query module's page", lambda: dialog.is_displayed())
        assert "KS23A00012345" in dialog.text, dialog.text
        dialog.find_element(By.XPATH, ".//button[normalize-space()='Voltar']").click()
        wait_until("the window again", lambda: not dialog.is_displayed())
        ActionChains(br).send_keys(Keys.F10).perform()
        wait_until("the ended page", lambda: "encerrada" in
                   br.find_element(By.ID, "connection").text)
    finally:
        b.quit(br)
    ended = wait_until("the window's shutdown", lambda: [
        t for n, t in traces(dir).items()
        if n not in before and '> PGMS\\UTTASKRG.DLL 1:1"E"' in t])
    assert [level_of(t) for t in ended] == [5], "the browser's window at ana's level"


NEW_WINDOW = "A janela anterior foi encerrada; esta é uma janela nova."
LOST = "Conexão perdida; tentando de novo…"
FULL = "O servidor está cheio; tente de novo mais tarde."
REFUSED = "Acesso recusado: este usuário não pode abrir a janela."


def websockets_logged(dir, user):
    """The WebSockets of `user` that nginx has logged: each once it ended."""
    log = open(f"{dir}/nginx/access.log", encoding="utf-8", errors="replace").read()
    return sum(1 for line in log.splitlines() if f" {user} [" in line and '"GET /ws' in line)


def note(br):
    from selenium.webdriver.common.by import By
    return br.find_element(By.ID, "connection").text


def check_reload_and_loss(dir, site, spki, grace, restart_nginx):
    """A reload mid-dialogue takes the same window up; a connection lost past
    the grace comes back to a new window, and the page says so."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.action_chains import ActionChains

    br = signed_in_browser(spki)
    earlier = set(traces(dir))
    try:
        number_entered(br, site)
        [window] = set(traces(dir)) - earlier
        ActionChains(br).send_keys(Keys.ARROW_DOWN).perform()
        chosen = wait_until("the second option chosen", lambda: br.find_elements(
            By.CSS_SELECTOR, "#option-2[aria-selected='true']"))[0].text
        windows = set(traces(dir))

        br.refresh()
        wait_until("the same number after the reload", lambda: br.find_element(
            By.ID, "entry").get_attribute("value") == "KS23A00012345", timeout=20)
        wait_until("the same option after the reload", lambda: br.find_elements(
            By.CSS_SELECTOR, "#option-2[aria-selected='true']"))
        assert br.find_element(By.ID, "option-2").text == chosen
        assert "RF410FFX-220" in br.find_element(By.ID, "groups").text
        assert NEW_WINDOW not in note(br), note(br)
        assert set(traces(dir)) == windows, "the reload started another window"

        # nginx stopped and started again past the grace: the window ends
        # through its shutdown, and the page comes back to a new one.
        restart_nginx(lambda: (
            wait_until("the lost connection's note", lambda: LOST in note(br)),
            wait_until("the earlier window's shutdown", lambda:
                       '> PGMS\\UTTASKRG.DLL 1:1"E"' in traces(dir)[window],
                       timeout=grace + 30)))
        b.wait_for("the new window's note", lambda: NEW_WINDOW in note(br), timeout=40,
                   browser=br)
        # (the earlier window's form stays on the page until the new one's
        # comes, so it is the empty field that tells the new one is there)
        wait_until("the new window's form", lambda: "Status do Número de Série" in
                   br.find_element(By.ID, "list").text and
                   br.find_element(By.ID, "entry").get_attribute("value") == "")
        assert len(traces(dir)) == len(windows) + 1, "one new window"

        # The server is full: a second tab says so, and tries no more.
        before = websockets_logged(dir, "ana")
        first = br.current_window_handle
        br.switch_to.new_window("tab")
        br.get(page_address(site, "ana"))
        wait_until("the full server's note", lambda: FULL in note(br))
        time.sleep(5)  # the page's first retries would have come by now
        assert websockets_logged(dir, "ana") == before + 1, "the full server's page retried"
        assert FULL in note(br), note(br)
        br.switch_to.window(first)
        assert NEW_WINDOW in note(br) and not br.find_element(By.ID, "entry").get_attribute(
            "disabled"), "the first tab keeps its window"
        # nginx logged the reload's WebSocket as it was stopped.
        assert websockets_logged(dir, "ana") > 0
        assert "session=" not in open(f"{dir}/nginx/access.log").read(), \
            "the window's id in nginx's access log"
    finally:
        b.quit(br)


def check_refused_user(dir, site, spki):
    """A user signed in but given no level: the page says so, once."""
    br = signed_in_browser(spki)
    before = websockets_logged(dir, "carla")
    try:
        br.get(page_address(site, "carla"))
        wait_until("the refusal's note", lambda: REFUSED in note(br))
        time.sleep(5)
        assert REFUSED in note(br), note(br)
        assert websockets_logged(dir, "carla") == before + 1, "the refused user's page retried"
    finally:
        b.quit(br)


def main():
    if not shutil.which("chromium") or not shutil.which("chromedriver"):
        print("chromium and chromium-driver are not installed", file=sys.stderr)
        sys.exit(b.SKIP)
    dir = tempfile.mkdtemp(prefix="consulta-deploy-")
    os.chmod(dir, 0o711)  # nginx's workers and the outsider go through it
    processes = []
    try:
        for sub in ("run", "traces", "nginx"):
            os.mkdir(f"{dir}/{sub}")
        # The socket's folder as the unit's RuntimeDirectory= is, shared with
        # nginx's group: here the folder's group passes to the socket.
        os.chmod(f"{dir}/run", 0o2750)
        if as_root:
            os.chown(f"{dir}/run", 0, grp.getgrnam(NGINX_USER).gr_gid)
        make_certificate(dir)
        passwords = {user: secrets.token_urlsafe(12) for user in ("ana", "bruno", "carla")}
        make_passwords(f"{dir}/htpasswd", passwords)
        os.chmod(f"{dir}/htpasswd", 0o640)
        if as_root:
            os.chown(f"{dir}/htpasswd", 0, grp.getgrnam(NGINX_USER).gr_gid)
        with open(f"{dir}/levels", "w") as f:
            f.writelines(f"{user} {level}\n" for user, level in LEVELS.items())
        https, http = free_port(), free_port()
        with open(f"{dir}/site.conf", "w") as f:
            f.write(site_file(dir, https, http))
        with open(f"{dir}/nginx/nginx.conf", "w") as f:
            f.write(nginx_conf(dir))

        def start_front(*options):
            front = subprocess.Popen([*unit_command(dir, https), *options],
                                     stdin=subprocess.DEVNULL,
                                     stdout=open(f"{dir}/front.log", "a"),
                                     stderr=subprocess.STDOUT)
            processes.append(front)
            wait_until("the server's socket", lambda: os.path.exists(f"{dir}/run/web.sock"))
            return front

        nginx_process = []
        nginx_command = [nginx, "-p", f"{dir}/nginx", "-c", f"{dir}/nginx/nginx.conf",
                         "-e", f"{dir}/nginx/error.log"]

        def start_nginx():
            nginx_process[:] = [subprocess.Popen(nginx_command, stdin=subprocess.DEVNULL)]
            processes.append(nginx_process[0])
            wait_until("nginx", lambda: os.path.exists(f"{dir}/nginx/nginx.pid"))
            wait_until("nginx's port", lambda: listening(https))

        def restart_nginx(while_stopped):
            server = nginx_process[0]
            processes.remove(server)
            server.terminate()
            server.wait(timeout=20)
            wait_until("nginx's end", lambda: not listening(https))
            while_stopped()
            start_nginx()

        front = start_front()
        run(*nginx_command, "-t")
        start_nginx()

        site = Site(dir, https, passwords)
        check_socket_is_the_proxys_only(dir, front)
        check_plain_http_only_sends_to_https(http)
        check_sign_in_and_forged_users(dir, site)
        check_whole_query(dir, site, spki_hash(f"{dir}/server.pem"))
        # Stopped as systemd stops it: a clean end, as the unit's
        # SuccessExitStatus= takes it, and nothing the sanitizers said.
        front.terminate()
        clean = unit_setting("SuccessExitStatus").split()
        assert str(front.wait(timeout=30)) in clean, f"the server's status: {front.returncode}"
        log = open(f"{dir}/front.log", encoding="utf-8", errors="replace").read()
        assert "Sanitizer" not in log and "runtime error" not in log, log
        processes.remove(front)

        # The windows are numbered afresh, and their traces with them.
        shutil.rmtree(f"{dir}/traces")
        os.mkdir(f"{dir}/traces")
        grace = 3
        front = start_front("--grace", str(grace), "--max-sessions", "1")
        check_reload_and_loss(dir, site, spki_hash(f"{dir}/server.pem"), grace, restart_nginx)
        check_refused_user(dir, site, spki_hash(f"{dir}/server.pem"))
    except BaseException:
        for log in ("front.log", "nginx/error.log"):
            if os.path.exists(f"{dir}/{log}"):
                print(f"--- {log}\n" + open(f"{dir}/{log}").read(), file=sys.stderr)
        raise
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(dir, ignore_errors=True)
    print("deployment behind nginx: ok")


main()
