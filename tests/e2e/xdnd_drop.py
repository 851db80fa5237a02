#!/usr/bin/env python3
"""Drops a file onto a window as a file manager does, or text as an editor
does, over the XDND protocol.

Usage: xdnd_drop.py WINDOW X Y file PATH | text TEXT   (X, Y: on the screen)
Exit status: 0 dropped and finished, 2 the window refused the drop, 1 error.
"""
import os
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, protocol

XDND_VERSION = 5


def main():
    target = int(sys.argv[1], 0)
    x, y = int(sys.argv[2]), int(sys.argv[3])
    kind, value = sys.argv[4], sys.argv[5]

    d = display.Display()
    atom = lambda name: d.intern_atom(name)
    aware, selection = atom("XdndAware"), atom("XdndSelection")
    copy = atom("XdndActionCopy")
    if kind == "file":
        types = [atom("text/uri-list")]
        payload = ("file://" + urllib.parse.quote(os.fsencode(value)) + "\r\n").encode()
    else:
        types = [atom("text/plain;charset=utf-8"), atom("UTF8_STRING"), atom("text/plain")]
        payload = value.encode()

    target_window = d.create_resource_object("window", target)
    prop = target_window.get_full_property(aware, Xatom.ATOM)
    if prop is None:
        print("xdnd_drop: the window is not XdndAware", file=sys.stderr)
        return 1

    source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                           event_mask=X.PropertyChangeMask)
    # A real server time for the selection and the messages.
    source.change_property(atom("QUILLET_TIME"), Xatom.STRING, 8, b"")
    d.flush()
    stamp = X.CurrentTime
    while stamp == X.CurrentTime:
        e = d.next_event()
        if e.type == X.PropertyNotify:
            stamp = e.time
    source.set_selection_owner(selection, stamp)

    def send(name, data):
        msg = protocol.event.ClientMessage(window=target_window, client_type=atom(name),
                                           data=(32, data))
        target_window.send_event(msg)
        d.flush()

    def answer(request):
        # Hands the names to the receiver when it asks for them.
        if request.target in types:
            request.requestor.change_property(request.property, request.target, 8, payload)
            prop = request.property
        else:
            prop = X.NONE
        notify = protocol.event.SelectionNotify(time=request.time, requestor=request.requestor,
                                                selection=request.selection, target=request.target,
                                                property=prop)
        request.requestor.send_event(notify)
        d.flush()

    def wait_for(name, seconds=5):
        want = atom(name)
        deadline = time.time() + seconds
        while time.time() < deadline:
            while d.pending_events():
                e = d.next_event()
                if e.type == X.SelectionRequest:
                    answer(e)
                elif e.type == X.ClientMessage and e.client_type == want:
                    return e.data[1][1]
            time.sleep(0.01)
        return None

    send("XdndEnter", [source.id, XDND_VERSION << 24] + (types + [0, 0])[:3])
    send("XdndPosition", [source.id, 0, (x << 16) | y, stamp, copy])
    status = wait_for("XdndStatus")
    if status is None:
        print("xdnd_drop: no XdndStatus", file=sys.stderr)
        return 1
    if not status & 1:
        send("XdndLeave", [source.id, 0, 0, 0, 0])
        return 2
    send("XdndDrop", [source.id, 0, stamp, 0, 0])
    if wait_for("XdndFinished") is None:
        print("xdnd_drop: no XdndFinished", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
