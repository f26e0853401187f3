// The window in the browser: draws each screen the server sends and sends
// back what the user does, one line a message. A form comes as its
// controls, in order; the page lays them out as it sees fit.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const dialog = $("dialog");
  let socket = null;
  let form = null;    // the window's last form
  let parts = [];     // its controls as elements, one part each
  let shape = null;   // the kinds of the controls the parts were built for
  let open = null;    // the page, list or box in the dialog: its screen number
  let ended = false;
  let failures = 0;   // connections in a row that brought nothing
  let sent = 0;       // messages sent on this connection; the server counts them alike
  let browsing = false;  // the user moved onto a footer button and has not pressed it

  const send = (text) => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    socket.send(text);
    ++sent;
  };
  const key = (name) => send("key " + name);
  const character = (c) => key(c === " " ? "space" : c);
  const answer = (what) => {
    if (open === null) return;
    const n = open;
    open = null;
    dialog.close();
    send(n + " " + what);
  };
  const status = (text) => { $("connection").textContent = text; };

  // The window's session, kept for this tab: a reload or a new connection
  // asks for the same window. Where the browser keeps no storage, this page
  // still does, until it is reloaded.
  const sessionKey = "consulta-session";
  const session = {
    id: null,
    get() { try { return sessionStorage.getItem(sessionKey) ?? this.id; } catch { return this.id; } },
    set(id) {
      this.id = id;
      try { sessionStorage.setItem(sessionKey, id); } catch { /* kept by this page only */ }
    },
  };

  // The window is over for this page: the words stay, the controls go.
  function stop(text) {
    ended = true;
    if (dialog.open) { open = null; dialog.close(); }
    $("busy").hidden = true;
    status(text);
    document.querySelectorAll("button, input").forEach((e) => { e.disabled = true; });
    document.querySelectorAll("[role=listbox]").forEach((e) => e.removeAttribute("tabindex"));
  }

  // A key the window refused: the window flashes, as the terminal rings.
  function bell() {
    const w = $("window");
    w.classList.remove("bell");
    void w.offsetWidth;  // so that the flash starts again
    w.classList.add("bell");
  }
  $("window").addEventListener("animationend", () => $("window").classList.remove("bell"));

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

  // The server's text for the field, the caret kept where the user left it:
  // as far from the end as before, so that a letter the server made a
  // capital, or a character it refused, does not move it.
  function takeValue(entry, value) {
    if (entry.value === value) return;
    const fromEnd = entry.value.length - entry.selectionEnd;
    entry.value = value;
    if (document.activeElement !== entry) return;
    const at = Math.max(0, value.length - fromEnd);
    entry.setSelectionRange(at, at);
  }

  // The first element of a kind keeps the plain id ("entry", "list"); the
  // others are numbered from 2.
  const numbered = (name, n) => (n === 1 ? name : name + "-" + n);

  // Whether the server has the focus on `part`, the entries and lists
  // being the parts that take it.
  const serverFocus = (part) => form !== null && form.focus === part.index;

  // The user moved the focus onto `part`: the server's focus follows by
  // Tab, as many times as the order of the entries and lists asks.
  function focusMovedTo(part) {
    if (ended || form === null || open !== null || serverFocus(part)) return;
    const order = parts.filter((p) => p.focusable);
    const from = order.findIndex(serverFocus);
    const to = order.indexOf(part);
    if (from < 0 || to < 0) return;
    for (let n = (to - from + order.length) % order.length; n > 0; --n) key("tab");
  }

  function entryPart(n) {
    const id = numbered("entry", n);
    const p = element("p", undefined, "entry");
    const label = element("label");
    label.htmlFor = id;
    label.id = id + "-label";
    const input = element("input");
    input.id = id;
    input.name = id;
    input.type = "text";
    input.spellcheck = false;
    p.append(label, input);
    const part = { element: p, focusable: input, control: null };
    part.draw = (c, caughtUp) => {
      label.textContent = c.label;
      input.style.width = (c.width + 1) + "ch";
      // A form drawn before the server took all that the user did shows an
      // older text: taking it would lose the keys typed since, so the field
      // stays as the user left it until the server catches up.
      if (caughtUp) takeValue(input, c.value);
      const message = document.querySelector(".message");
      if (c.invalid && message) {
        input.setAttribute("aria-invalid", "true");
        input.setAttribute("aria-errormessage", message.id);
        input.setAttribute("aria-describedby", message.id);
      } else {
        ["aria-invalid", "aria-errormessage", "aria-describedby"].forEach((a) => input.removeAttribute(a));
      }
    };
    input.addEventListener("input", () => send(part.control.action + " " + input.value));
    // A full field refuses what would not fit, rather than the server dropping
    // its last character. A key goes to the server as a key, after the text
    // that filled the field, so that it refuses it in its own words; a paste
    // the page refuses itself.
    input.addEventListener("beforeinput", (e) => {
      if (!e.inputType.startsWith("insert") || !e.data) return;
      const kept = input.value.length - (input.selectionEnd - input.selectionStart);
      if (kept + e.data.length <= part.control.width) return;
      e.preventDefault();
      if ([...e.data].length === 1) character(e.data);
      else bell();
    });
    // Tab leaves the field through the server; Shift+Tab is the browser's,
    // backwards out of the page.
    input.addEventListener("keydown", (e) => {
      const leaves = { Enter: "enter", ArrowDown: "down" };
      if (!e.shiftKey) leaves.Tab = "tab";
      if (leaves[e.key]) { e.preventDefault(); key(leaves[e.key]); }
    });
    // Leaving the field with the mouse leaves it as Tab does: clicking
    // anywhere that takes no focus, or another entry or list. A button of
    // the footer does not, so that a key validates a changed text first,
    // as on the terminal.
    input.addEventListener("blur", (e) => {
      if (!ended && open === null && serverFocus(part) && !e.relatedTarget && document.hasFocus()) key("tab");
    });
    input.addEventListener("focus", () => focusMovedTo(part));
    return part;
  }

  function listPart(n) {
    const id = numbered("list", n);
    const section = element("section", undefined, "list");
    const heading = element("h2");
    heading.id = id + "-label";
    const ol = element("ol");
    ol.id = id;
    ol.setAttribute("role", "listbox");
    ol.setAttribute("aria-labelledby", heading.id);
    ol.tabIndex = 0;
    section.append(heading, ol);
    const part = { element: section, focusable: ol, control: null };
    const optionId = (i) => (n === 1 ? "option-" : id + "-option-") + (i + 1);
    part.draw = (c) => {
      heading.textContent = c.label;
      // Rebuilt only when it changes, so that a click is not lost to a
      // redraw between pressing the button and letting it go.
      const items = JSON.stringify([c.action, c.items]);
      if (ol.dataset.items !== items) {
        ol.dataset.items = items;
        ol.replaceChildren(...c.items.map((text, i) => {
          const li = element("li");
          li.id = optionId(i);
          li.setAttribute("role", "option");
          li.append(element("span", String(i + 1), "number"), " " + text);
          li.addEventListener("click", () => send(part.control.action + " " + (i + 1)));
          return li;
        }));
      }
      [...ol.children].forEach((li, i) => li.setAttribute("aria-selected", String(i === c.current)));
      if (c.items.length) ol.setAttribute("aria-activedescendant", optionId(c.current));
    };
    // Tab leaves the list as the browser moves; Shift+Tab goes back through
    // the server. A character is the server's to take or refuse.
    ol.addEventListener("keydown", (e) => {
      const keys = { ArrowUp: "up", ArrowDown: "down", Home: "home", End: "end", Enter: "enter",
                     PageUp: "pageup", PageDown: "pagedown" };
      if (e.key === "Tab" && e.shiftKey) keys.Tab = "backtab";
      if (keys[e.key]) {
        e.preventDefault();
        key(keys[e.key]);
      } else if ([...e.key].length === 1 && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        character(e.key);
      }
    });
    ol.addEventListener("focus", () => focusMovedTo(part));
    return part;
  }

  // Values under their heading, as a definition list.
  function groupPart() {
    const section = element("section");
    return {
      element: section,
      draw(c) {
        section.replaceChildren();
        if (c.heading) section.append(element("h2", c.heading));
        const dl = element("dl", undefined, c.values.length > 1 ? "" : "single");
        for (const v of c.values) dl.append(element("dt", v.label), element("dd", v.value));
        section.append(dl);
      },
    };
  }

  function messagePart(n) {
    const p = element("p", undefined, "message");
    p.id = numbered("message", n);
    p.setAttribute("role", "status");
    p.setAttribute("aria-live", "polite");
    return { element: p, draw(c) { p.textContent = c.text; } };
  }

  function keyPart() {
    const part = { control: null };
    part.element = button("", () => {
      browsing = false;
      key(part.control.key);
    });
    part.draw = (c) => {
      if (part.element.textContent !== c.words) part.element.textContent = c.words;
    };
    return part;
  }

  // Words as a paragraph, a heading as a heading; a rule and a hint for the
  // keyboard are the grid's, and the page has no use for either.
  function textPart(look) {
    if (look === "words" || look === "heading") {
      const e = element(look === "words" ? "p" : "h2", undefined, "text");
      return { element: e, draw(c) { e.textContent = c.text; } };
    }
    return { element: null, draw() {} };
  }

  const makers = { entry: entryPart, list: listPart, message: messagePart };

  // The parts of `controls`, in their order: a run of value groups in one
  // block, a run of keys in one row of buttons.
  function build(controls) {
    const counts = {};
    const body = $("form");
    body.replaceChildren();
    let run = null;  // the block of the run of groups or keys going on
    parts = controls.map((c, index) => {
      const n = counts[c.kind] = (counts[c.kind] || 0) + 1;
      let part;
      if (c.kind === "group" || c.kind === "key") {
        const tag = c.kind === "group" ? "div" : "nav";
        if (!run || run.kind !== c.kind) {
          const block = element(tag, undefined, c.kind === "group" ? "groups" : "keys");
          const blocks = body.querySelectorAll(tag + "." + block.className).length + 1;
          block.id = numbered(c.kind === "group" ? "groups" : "buttons", blocks);
          if (c.kind === "key") {
            block.setAttribute("aria-label", "Teclas");
            block.addEventListener("focusin", () => { browsing = true; });
          }
          body.append(block);
          run = { kind: c.kind, block };
        }
        part = c.kind === "group" ? groupPart() : keyPart();
        run.block.append(part.element);
      } else {
        run = null;
        part = c.kind === "text" ? textPart(c.look) : makers[c.kind](n);
        if (part.element) body.append(part.element);
      }
      part.index = index;
      return part;
    });
  }

  function drawForm(message) {
    form = message;
    document.title = message.title;
    $("title").textContent = message.title;
    $("program").textContent = message.id;
    const kinds = JSON.stringify(message.controls.map((c) => [c.kind, c.look]));
    if (kinds !== shape) {
      shape = kinds;
      build(message.controls);
    }
    // A form drawn before the server took all that the user did shows an
    // older focus too: it stays where the user left it until it catches up.
    const caughtUp = message.heard >= sent;
    message.controls.forEach((c, i) => {
      parts[i].control = c;
      parts[i].draw(c, caughtUp);
    });
    // The focus follows the server's, but not away from a footer button
    // that the user has moved onto and not pressed yet.
    const onFooter = browsing && document.activeElement && document.activeElement.closest("nav.keys");
    const focused = message.focus === null ? null : parts[message.focus];
    if (caughtUp && open === null && !dialog.open && !onFooter && focused && focused.focusable)
      focused.focusable.focus();
  }

  // A page's section: its heading, sentences, a definition list of its
  // values and a table under column headings; a tree's first cells stand
  // indented by their depth. Every text goes in as text.
  function section(part) {
    const s = element("section");
    if (part.heading) s.append(element("h3", part.heading));
    s.append(...part.paragraphs.map((text) => element("p", text)));
    if (part.values.length) {
      const dl = element("dl", undefined, "single");
      for (const v of part.values) dl.append(element("dt", v.label), element("dd", v.value));
      s.append(dl);
    }
    if (part.columns.length) {
      const headings = element("tr");
      for (const name of part.columns) {
        const th = element("th", name);
        th.scope = "col";
        headings.append(th);
      }
      const rows = element("tbody");
      for (const row of part.rows) {
        const tr = element("tr");
        row.cells.forEach((text, i) => {
          const td = element("td", text);
          if (i === 0 && row.depth) td.style.setProperty("--depth", String(row.depth));
          tr.append(td);
        });
        rows.append(tr);
      }
      const thead = element("thead");
      thead.append(headings);
      const table = element("table");
      table.append(thead, rows);
      const scroller = element("div", undefined, "table");
      scroller.append(table);
      s.append(scroller);
    }
    return s;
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
      body.replaceChildren();
      if (message.lines.length) body.append(element("pre", message.lines.join("\n")));
      body.append(...message.sections.map(section));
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
      case "bell":
        bell();
        break;
      case "session":
        if (/^[0-9a-f]{1,128}$/i.test(message.id)) session.set(message.id);
        break;
      case "new":
        // The window that follows is another one: what this page showed is gone.
        if (dialog.open) { open = null; dialog.close(); }
        status("A janela anterior foi encerrada; esta é uma janela nova.");
        break;
      case "taken":
        stop("A janela foi aberta em outra aba ou outro navegador.");
        break;
      case "end":
        stop("A janela foi encerrada. Pode fechar esta aba.");
        break;
      case "refused":
        stop("Acesso recusado: este usuário não pode abrir a janela.");
        break;
      case "full":
        stop("O servidor está cheio; tente de novo mais tarde.");
        break;
    }
  }

  // A connection that brings nothing (the server refuses it before it
  // starts, or is gone) is tried again a few times, each time later.
  const attempts = 7;
  const firstDelay = 500;  // ms, doubled each time up to maxDelay
  const maxDelay = 8000;

  function connect() {
    const url = new URL("ws", location.href);
    url.protocol = location.protocol === "https:" ? "wss:" : "ws:";
    const id = session.get();
    url.search = id ? "?" + new URLSearchParams({ session: id }) : "";
    const ws = new WebSocket(url);
    let heard = false;
    socket = ws;
    ws.addEventListener("open", () => { sent = 0; });
    ws.addEventListener("message", () => {
      if (heard) return;
      heard = true;
      failures = 0;
      status("");
    });
    ws.addEventListener("message", receive);
    ws.addEventListener("close", () => {
      socket = null;
      if (ended) return;
      if (!heard && ++failures >= attempts) {
        stop("Não foi possível conectar ao servidor. Recarregue a página para tentar de novo.");
        return;
      }
      status("Conexão perdida; tentando de novo…");
      setTimeout(connect, Math.min(firstDelay * 2 ** failures, maxDelay));
    });
  }

  // The function keys F1 to F10 are the window's; F11 and F12 stay the
  // browser's (full screen, its tools).
  document.addEventListener("keydown", (e) => {
    const f = /^F([1-9]|10)$/.exec(e.key);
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

  $("form").addEventListener("submit", (e) => e.preventDefault());

  connect();
})();
