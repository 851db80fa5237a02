#!/usr/bin/python3
"""A Wayland drag source for the drop test: a small window filled with one
colour (so the test finds it on a screenshot) that, once pressed and
dragged, offers a file (text/uri-list) or text (text/plain).
Usage: drag_source.py file PATH | text TEXT"""
import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

kind, value = sys.argv[1], sys.argv[2]
window = Gtk.Window(title="drag source")
window.set_default_size(160, 120)
area = Gtk.EventBox()
area.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA(1, 0, 1, 1))
window.add(area)
targets = [Gtk.TargetEntry.new("text/uri-list" if kind == "file" else "text/plain;charset=utf-8", 0, 0)]
if kind == "text":
    targets.append(Gtk.TargetEntry.new("text/plain", 0, 1))
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)


def on_get(_widget, _context, data, _info, _time):
    if kind == "file":
        data.set_uris(["file://" + urllib.parse.quote(value)])
    else:
        data.set(data.get_target(), 8, value.encode())


def on_end(*_args):
    GLib.timeout_add(300, Gtk.main_quit)


area.connect("drag-data-get", on_get)
area.connect("drag-end", on_end)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
