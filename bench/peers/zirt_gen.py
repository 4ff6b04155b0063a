#!/usr/bin/env python3
"""zirt_gen.py TRIGGERS_JSON OUT_ZRT - a ZIRT script file for the flood harness's trigger list.

One trigger per pattern, each armed for ever by the script's init label: a pattern with a reply
sends it (`say`), one without fills a variable (`set`, the cheapest local action the script
language has; it has no arithmetic, so no MB-COUNTS line is shown). END-OF-STREAM sends the end
reply. The login line goes out last in init, once every trigger is armed.
"""

import json
import sys

NAME_LIMIT = 16      # trigger, label and variable names
PATTERN_LIMIT = 16   # a [Triggers] value is read up to 16 characters, quotes included
LINE_LIMIT = 1000    # a label's line is read into 1024 bytes
SPECIAL = set('";')


def quoted(text, limit):
    if set(text) & SPECIAL or len(text) + 2 > limit:
        raise SystemExit("zirt_gen.py: %r does not fit a quoted script value" % text)
    return '"%s"' % text


def name(text):
    if len(text) > NAME_LIMIT or not text.replace("_", "").isalnum():
        raise SystemExit("zirt_gen.py: %r is no script name" % text)
    return text


def arming_labels(arms, first):
    """init's commands spread over labels short enough for one line each."""
    labels, line = [], []
    for arm in arms:
        if line and len(";".join(line + [arm])) > LINE_LIMIT:
            labels.append(line)
            line = []
        line.append(arm)
    if line:
        labels.append(line)
    return [("%s%d" % (first, i), ";".join(cmds)) for i, cmds in enumerate(labels)]


def main():
    wanted = json.load(open(sys.argv[1]))
    variables, triggers, scripts, arms = [], [], [], []
    for t in wanted["triggers"]:
        label = name(t["name"])
        triggers.append("%s=%s" % (label, quoted(t["pattern"], PATTERN_LIMIT)))
        if t.get("reply"):
            scripts.append("%s=say %s" % (label, quoted(t["reply"], 200)))
        else:
            var = name("mb_h%d" % t["id"])
            variables.append("%s=,16" % var)
            scripts.append('%s=set %s "1"' % (label, var))
        arms.append("trigger %s %s" % (label, label))
    triggers.append("mb_end=%s" % quoted(wanted["end_pattern"], PATTERN_LIMIT))
    scripts.append("mb_end=say %s" % quoted(wanted["end_reply"], 200))
    arms.append("trigger mb_end mb_end")
    labels = arming_labels(arms, "mb_arm")
    init = ";".join("do %s" % label for label, _ in labels)
    scripts.append("init=%s;say %s" % (init, quoted(wanted["login_line"], 200)))
    scripts.extend("%s=%s" % label for label in labels)
    out = ["; generated from %s for the flood harness; do not edit" % sys.argv[1].rsplit("/", 1)[-1]]
    out += ["[Variables]"] + variables + ["[Triggers]"] + triggers + ["[Scripts]"] + scripts
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
