// The window in the browser: draws each screen the server sends and sends
// back what the user does, one line a message.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const entry = $("entry");
  const list = $("list");
  const dialog = $("dialog");
  let socket = null;
  let form = null;    // the window's last form
  let open = null;    // the page, list or box in the dialog: its screen number
  let ended = false;
  let retry = 0;
  let sent = 0;       // messages sent on this connection; the server counts them alike

  const send = (text) => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    socket.send(text);
    ++sent;
  };
  const key = (name) => send("key " + name);
  const answer = (what) => {
    if (open === null) return;
    const n = open;
    open = null;
    dialog.close();
    send(n + " " + what);
  };
  const status = (text) => { $("connection").textContent = text; };

  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (className) e.className = className;
    return e;
  }

  function button(label, action) {
    const b = element("button", label);
    b.type = "button";
    b.addEventListener("click", action);
    return b;
  }

  function drawForm(message) {
    form = message;
    const c = message.controls;
    $("rows").hidden = !!c;
    $("form").hidden = !c;
    if (!c) {
      $("rows").textContent = message.rows.join("\n");
      return;
    }
    $("title").textContent = c.title;
    $("program").textContent = c.id;
    $("entry-label").textContent = c.entry.label;
    entry.maxLength = 64;
    // A form drawn before the server took all that the user did shows an
    // older text and focus: taking them would lose the keys typed since, so
    // the field and the focus stay as the user left them until it catches up.
    const caughtUp = message.heard >= sent;
    if (caughtUp && entry.value !== c.entry.value) entry.value = c.entry.value;
    // Rebuilt only when it changes, so that a click is not lost to a
    // redraw between pressing the button and letting it go.
    const items = JSON.stringify([c.list.action, c.list.items]);
    if (list.dataset.items !== items) {
      list.dataset.items = items;
      list.replaceChildren(...c.list.items.map((text, i) => {
        const li = element("li");
        li.id = "option-" + (i + 1);
        li.setAttribute("role", "option");
        li.append(element("span", String(i + 1), "number"), " " + text);
        li.addEventListener("click", () => send(c.list.action + " " + (i + 1)));
        return li;
      }));
    }
    [...list.children].forEach((li, i) => li.setAttribute("aria-selected", String(i === c.list.current)));
    if (c.list.items.length) list.setAttribute("aria-activedescendant", "option-" + (c.list.current + 1));
    $("groups").replaceChildren(...c.groups.map((group) => {
      const section = element("section");
      if (group.heading) section.append(element("h2", group.heading));
      const dl = element("dl", undefined, group.values.length > 1 ? "" : "single");
      for (const v of group.values) dl.append(element("dt", v.label), element("dd", v.value));
      section.append(dl);
      return section;
    }));
    $("message").textContent = c.message;
    const keys = JSON.stringify(c.buttons);
    if ($("buttons").dataset.keys !== keys) {
      $("buttons").dataset.keys = keys;
      $("buttons").replaceChildren(...c.buttons.map((b) => button(b.label, () => key(b.key))));
    }
    if (caughtUp && open === null && !dialog.open) (c.list_focused ? list : entry).focus();
  }

  function showDialog(message) {
    open = message.n;
    $("dialog-title").textContent = message.title;
    const body = $("dialog-body");
    const buttons = [];
    if (message.t === "box") {
      body.replaceChildren(element("p", message.text));
      buttons.push(button("OK", () => answer("ok")));
    } else {
      body.replaceChildren(element("pre", message.lines.join("\n")));
      if (message.t === "list") {
        const ol = element("ol");
        message.items.forEach((item, i) => {
          const li = element("li");
          li.append(button(item, () => answer("pick " + (i + 1))));
          ol.append(li);
        });
        body.append(ol);
      } else {
        buttons.push(button("OK", () => answer("ok")));
      }
      buttons.push(button("Voltar", () => answer("back")));
    }
    $("dialog-keys").textContent = message.keys || "";
    $("dialog-buttons").replaceChildren(...buttons);
    if (!dialog.open) dialog.showModal();
    const current = message.t === "list" ? body.querySelectorAll("button")[message.current] : null;
    (current || body.querySelector("button") || buttons[0]).focus();
  }

  function receive(event) {
    let message;
    try { message = JSON.parse(event.data); } catch { return; }
    switch (message.t) {
      case "form":
        if (dialog.open) { open = null; dialog.close(); }
        drawForm(message);
        break;
      case "page": case "list": case "box":
        showDialog(message);
        break;
      case "busy":
        $("busy").textContent = message.text;
        $("busy").hidden = false;
        break;
      case "idle":
        $("busy").hidden = true;
        break;
      case "taken":
        ended = true;
        status("A janela foi aberta em outra aba ou outro navegador.");
        break;
      case "end":
        ended = true;
        if (dialog.open) dialog.close();
        $("busy").hidden = true;
        status("A janela foi encerrada. Pode fechar esta aba.");
        document.querySelectorAll("button, input").forEach((e) => { e.disabled = true; });
        break;
    }
  }

  function connect() {
    const url = new URL("ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    url.search = "";
    socket = new WebSocket(url);
    socket.addEventListener("open", () => { retry = 0; sent = 0; status(""); });
    socket.addEventListener("message", receive);
    socket.addEventListener("close", () => {
      socket = null;
      if (ended) return;
      status("Conexão perdida; tentando de novo…");
      retry = Math.min(retry + 1, 5);
      setTimeout(connect, 500 * retry);
    });
  }

  // The function keys are the window's, not the browser's.
  document.addEventListener("keydown", (e) => {
    const f = /^F([0-9]|1[0-2])$/.exec(e.key);
    if (f) e.preventDefault();
    if (ended) return;
    if (open !== null) {
      if (e.key === "Escape" || e.key === "F10") { e.preventDefault(); answer("back"); }
      if (e.key === "ArrowDown" || e.key === "ArrowUp") {
        // The arrows move between the dialog's buttons, as on the terminal's list.
        const all = [...dialog.querySelectorAll("button")];
        const at = all.indexOf(document.activeElement);
        const to = at + (e.key === "ArrowDown" ? 1 : -1);
        if (at >= 0 && to >= 0 && to < all.length) { e.preventDefault(); all[to].focus(); }
      }
      return;
    }
    if (f) key("f" + f[1]);
  }, true);

  dialog.addEventListener("cancel", (e) => { e.preventDefault(); answer("back"); });

  entry.addEventListener("input", () => send(form.controls.entry.action + " " + entry.value));
  entry.addEventListener("keydown", (e) => {
    const leaves = { Tab: e.shiftKey ? "backtab" : "tab", Enter: "enter", ArrowDown: "down" };
    if (leaves[e.key]) { e.preventDefault(); key(leaves[e.key]); }
  });
  // Leaving the field with the mouse leaves it as Tab does: clicking the
  // list, or anywhere that takes no focus. A button of the footer does not,
  // so that F5 and F6 validate a changed number first, as on the terminal.
  const entryFocused = () => form && form.controls && !form.controls.list_focused && open === null;
  entry.addEventListener("blur", (e) => {
    if (!ended && entryFocused() && !e.relatedTarget && document.hasFocus()) key("tab");
  });
  list.addEventListener("focus", () => {
    if (!ended && entryFocused()) key("tab");
  });
  entry.addEventListener("focus", () => {
    if (form && form.controls && form.controls.list_focused) key("tab");
  });
  list.addEventListener("keydown", (e) => {
    const keys = { ArrowUp: "up", ArrowDown: "down", Home: "home", End: "end", Enter: "enter",
                   Tab: e.shiftKey ? "backtab" : "tab" };
    if (keys[e.key]) { e.preventDefault(); key(keys[e.key]); }
  });
  $("form").addEventListener("submit", (e) => e.preventDefault());

  connect();
})();
