#!/usr/bin/env python3
"""Reads Quillet through AT-SPI as a screen reader does: the main window by
its caption, the edit area's text and caret after typing, the caret's place in
the status bar, the File menu's items and their shortcuts, and the save
prompt's text and buttons; and hears the text, the caret and the status bar
change as events. Keys are typed with xdotool, like a person.

Usage: screen_reader.py   (DISPLAY and the AT-SPI bus set up by the caller)
Exit status 0 when everything was read as expected.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("screen_reader.py: FAIL: " + what, file=sys.stderr)
    return ok


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "40", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def children(acc):
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def find(acc, role, name=None, depth=0):
    """The first node below acc with that role (and name)."""
    if acc is None or depth > 8:
        return None
    for c in children(acc):
        if c is None:
            continue
        if c.getRole() == role and (name is None or c.name == name):
            return c
        found = find(c, role, name, depth + 1)
        if found:
            return found
    return None


def app():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "quillet":
            return a
    return None


def top_level(name, roles, seconds=5):
    deadline = time.time() + seconds
    while time.time() < deadline:
        a = app()
        for w in children(a) if a else []:
            if w is not None and w.name == name and w.getRole() in roles:
                return w
        time.sleep(0.1)
    return None


heard = {"insert": "", "caret": [], "focus": [], "added": [], "names": []}


def on_event(event):
    # Events are read after the fact: a node may be gone by then (the edit
    # area word wrap replaces).
    try:
        hear(event)
    except GLib.Error:
        pass


def hear(event):
    if event.type.startswith("object:text-changed:insert"):
        heard["insert"] += event.any_data
    elif event.type.startswith("object:text-caret-moved"):
        heard["caret"].append(event.detail1)
    elif event.type.startswith("object:state-changed:focused") and event.detail1:
        heard["focus"].append((event.source.getRole(), event.source.name))
    elif event.type.startswith("object:property-change:accessible-name"):
        heard["names"].append((event.source.getRole(), event.source.name))
    elif event.type.startswith("object:children-changed:add"):
        heard["added"].append(event.any_data.getRole() if event.any_data else None)


def listen_while(action, seconds=1.5):
    """Runs action, then lets the events arrive for a while."""
    loop = GLib.MainLoop()
    GLib.timeout_add(100, lambda: (action(), False)[1])
    GLib.timeout_add(int(seconds * 1000), lambda: (loop.quit(), False)[1])
    loop.run()


def main():
    window = top_level("Untitled - Quillet", (pyatspi.ROLE_FRAME,), seconds=10)
    if not check(window is not None, "no frame captioned 'Untitled - Quillet'"):
        return 1
    text = find(window, pyatspi.ROLE_TEXT)
    if not check(text is not None, "no text in the main window"):
        return 1
    editable = text.queryEditableText()

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert", "object:text-caret-moved",
                                           "object:state-changed:focused", "object:children-changed:add",
                                           "object:property-change:accessible-name")
    listen_while(lambda: (typed("Hello world"), keys("Left", "Left")))
    contents = editable.getText(0, -1)
    check(contents == "Hello world", "the text reads %r" % contents)
    check(editable.caretOffset == 9, "the caret is at %d, not 9" % editable.caretOffset)
    # The word and the line at the caret, as a screen reader reads them; at
    # the very end of the text too, which must not hang the program.
    word = editable.getTextAtOffset(9, pyatspi.TEXT_BOUNDARY_WORD_START)
    check(word[0] == "world", "the word at the caret reads %r" % (word,))
    for boundary in (pyatspi.TEXT_BOUNDARY_WORD_START, pyatspi.TEXT_BOUNDARY_SENTENCE_START):
        editable.getTextAtOffset(11, boundary)
    line = editable.getTextAtOffset(11, pyatspi.TEXT_BOUNDARY_LINE_START)
    check(line[0] == "Hello world", "the line at the end reads %r" % (line,))
    check(heard["insert"] == "Hello world", "typing was heard as %r" % heard["insert"])
    check(heard["caret"][-2:] == [10, 9], "the caret was heard at %r" % heard["caret"][-3:])
    states = text.getState()
    check(states.contains(pyatspi.STATE_FOCUSED), "the text is not focused")
    check(states.contains(pyatspi.STATE_MULTI_LINE) or states.contains(pyatspi.STATE_EDITABLE),
          "the text is not editable")

    bar = find(window, pyatspi.ROLE_MENU_BAR)
    titles = [c.name for c in children(bar)] if bar else []
    check(titles == ["File", "Edit", "Search", "View", "Help"], "the menu bar reads %r" % titles)
    file_menu = find(bar, pyatspi.ROLE_POPUP_MENU, "File") if bar else None
    items = [c.name for c in children(file_menu) if c.getRole() == pyatspi.ROLE_MENU_ITEM] if file_menu else []
    check(items == ["New", "Open", "Save", "Save As", "Page Setup", "Print", "Exit"],
          "the File menu reads %r" % items)
    title = bar.getChildAtIndex(0) if bar else None
    if title:
        action = title.queryAction()
        bindings = [action.getKeyBinding(i) for i in range(action.nActions)]
        check(any("F" in b for b in bindings), "File's key binding reads %r" % bindings)
    new_item = children(file_menu)[0] if file_menu else None
    if new_item:
        action = new_item.queryAction()
        bindings = [action.getKeyBinding(i) for i in range(action.nActions)]
        check(any(b.endswith("Ctrl+N") for b in bindings), "New's shortcut reads %r" % bindings)

    # Moving through a menu by keyboard is heard item by item; leaving it
    # gives the text the focus back.
    heard["focus"].clear()
    listen_while(lambda: keys("alt+f", "Down", "Escape", "Escape"))
    items_heard = [name for role, name in heard["focus"] if role == pyatspi.ROLE_MENU_ITEM]
    check(items_heard[:2] == ["New", "Open"], "the menu was heard as %r" % heard["focus"])
    check(bool(heard["focus"]) and heard["focus"][-1][0] == pyatspi.ROLE_TEXT,
          "the focus was not heard back on the text: %r" % heard["focus"][-1:])

    toolbar = find(window, pyatspi.ROLE_TOOL_BAR)
    buttons = [c.name for c in children(toolbar)] if toolbar else []
    check(buttons == ["New", "Open", "Save", "Print", "Cut", "Copy", "Paste"], "the toolbar reads %r" % buttons)
    status = find(window, pyatspi.ROLE_STATUS_BAR)
    if check(status is not None, "no status bar"):
        check(status.name == "Ln 1, Col 10", "the status bar reads %r" % status.name)
        heard["names"].clear()
        listen_while(lambda: keys("Home"))
        check((pyatspi.ROLE_STATUS_BAR, "Ln 1, Col 1") in heard["names"],
              "the caret's new place was not heard from the status bar: %r" % heard["names"])

    # New on the changed text asks; the prompt is read and then cancelled.
    keys("alt+f", "n")
    prompt = top_level("Quillet", (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG))
    if check(prompt is not None, "no save prompt among the application's windows"):
        labels = [c.name for c in children(prompt) if c.getRole() == pyatspi.ROLE_LABEL]
        check(labels == ["Text was changed\nSave changes ?"], "the prompt reads %r" % labels)
        answers = [c.name for c in children(prompt) if c.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        check(answers == ["Yes", "No", "Cancel"], "the prompt's buttons read %r" % answers)
        yes = [c for c in children(prompt) if c.name == "Yes"]
        check(bool(yes) and yes[0].getState().contains(pyatspi.STATE_FOCUSED), "Yes is not focused")
        keys("Escape")
        time.sleep(0.5)
    check(editable.getText(0, -1) == "Hello world", "Cancel at the prompt changed the text")

    # Word wrap makes the edit area anew: screen readers hear it come and
    # find the same text in it.
    heard["added"].clear()
    listen_while(lambda: keys("alt+v", "Down", "Down", "Return"))
    check(pyatspi.ROLE_TEXT in heard["added"], "the new edit area was not heard: %r" % heard["added"])
    text = find(window, pyatspi.ROLE_TEXT)
    contents = text.queryText().getText(0, -1) if text else None
    check(contents == "Hello world", "after wrapping the text reads %r" % contents)
    print("screen_reader.py: heard typing %r, the caret at %r, the focus on %r" %
          (heard["insert"], heard["caret"][-3:], [name for role, name in heard["focus"]]), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
