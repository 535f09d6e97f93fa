#!/usr/bin/env python3
"""Walks the accessibility tree of the running program `zorella` through
at-spi2 (pyatspi), as a screen reader sees it, on both screens.

Fails when the window is not a frame, when a focusable control has no name,
when START's name has blanks at either end, when the About screen's text is
not there to read, or when a control the window names in its own words has
another name. Presses buttons through their accessible action, as a screen
reader user would, and ends the program with its exit button.
"""
import sys
import time

import pyatspi

BOUND = 60  # seconds to wait for what the program must show


def wait_for(what, condition):
    """Calls condition until it gives something, at most BOUND seconds."""
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        try:
            found = condition()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.05)
    sys.exit("no %s within %d s" % (what, BOUND))


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.name == "zorella":
            return application
    return None


def frame_named(application, name):
    for index in range(application.childCount):
        child = application.getChildAtIndex(index)
        if child is not None and child.name == name:
            return child
    return None


def nodes(root):
    pending = [root]
    while pending:
        node = pending.pop()
        yield node
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if child is not None:
                pending.append(child)


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


def check_screen(frame, expected_names, problems):
    if frame.getRole() != pyatspi.ROLE_FRAME:
        problems.append("the window is a %s, not a frame" % frame.getRoleName())
    by_name = {}
    for node in nodes(frame):
        if node is frame:
            continue
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
            if not node.name.strip():
                problems.append("focusable %s without a name" % node.getRoleName())
        if node.name != node.name.strip() and node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            problems.append("button name with blanks at its ends: %r" % node.name)
        by_name.setdefault(node.name, []).append(node)
    for name, role in expected_names:
        if not any(node.getRole() == role for node in by_name.get(name, [])):
            problems.append("no %s named %r" % (pyatspi.Role(role).__str__(), name))
    return by_name


def settled(what, check):
    """Runs check() -> (problems, result) until it finds no problem, at most
    BOUND seconds: after a screen changes, the program's tree fills in (and
    objects of the other screen go away) while it is being read. Returns the
    last problems and result."""
    deadline = time.monotonic() + BOUND
    while True:
        try:
            problems, result = check()
        except Exception as error:  # an object went away while it was read
            problems, result = ["%s: %s" % (what, error)], None
        if not problems or time.monotonic() >= deadline:
            return problems, result
        time.sleep(0.05)


def press(frame, name):
    for node in nodes(frame):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            node.queryAction().doAction(0)
            return
    sys.exit("no button %r to press" % name)


def main():
    application = wait_for("program on the accessibility bus", program)
    frame = wait_for("window named Зорелла-1", lambda: frame_named(application, "Зорелла-1"))

    def program_screen():
        problems = []
        check_screen(frame, [
            ("СТАРТ (Создаём  файл  GIF)", pyatspi.ROLE_PUSH_BUTTON),
            ("Количество картинок", pyatspi.ROLE_TEXT),
            ("Размер", pyatspi.ROLE_TEXT),
            ("Путь и имя будущего файла", pyatspi.ROLE_TEXT),
            ("Место сохранения", pyatspi.ROLE_COMBO_BOX),
            ("Яркость", pyatspi.ROLE_SLIDER),
            ("Контрастность", pyatspi.ROLE_SLIDER),
        ], problems)
        return problems, None

    problems, _ = settled("the program screen", program_screen)
    press(frame, "О программе")
    about = wait_for("About screen", lambda: frame_named(application, "Зорелла-1 - О программе"))

    def about_screen():
        problems = []
        by_name = check_screen(about, [], problems)
        texts = [name for name in by_name if "Зорелла-1 создаёт" in name]
        if not texts:
            problems.append("the About text is not there to read")
        for address in ("http://www.example.org/zorella/", "zorella@example.org"):
            nodes_named = by_name.get(address, [])
            if not any(node.getState().contains(pyatspi.STATE_FOCUSABLE) for node in nodes_named):
                problems.append("the address %s cannot take the focus" % address)
        return problems, None

    about_problems, _ = settled("the About screen", about_screen)
    problems += about_problems
    press(about, "Отмена")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
