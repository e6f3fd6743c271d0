#!/usr/bin/env python3
"""Writes the date test table: expected values from Python's datetime and
zoneinfo (the host's tz database, the one the C library reads too).

Usage: gen_date_cases.py > tests/support/data/date_cases.txt

Lines are tab-separated:
  parse   TZ  text     seconds  date-only
  format  TZ  seconds  text     offset  dst
Times at daylight-saving changes are left out: which of two readings of an
ambiguous wall-clock time the C library picks is not ours to fix.
"""

from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

ZONES = [
    "UTC",
    "America/Los_Angeles",
    "Europe/Berlin",
    "Asia/Kolkata",
    "America/St_Johns",
    "Australia/Lord_Howe",
    "Pacific/Kiritimati",
]

# (text, wall-clock fields, zone offset in minutes east or None, date-only)
PARSE = [
    ("2009/01/02", (2009, 1, 2, 0, 0, 0), None, 1),
    ("01/02/2009", (2009, 1, 2, 0, 0, 0), None, 1),
    ("2009/01/02 10:30:00", (2009, 1, 2, 10, 30, 0), None, 0),
    ("2009/01/02:10:30:00", (2009, 1, 2, 10, 30, 0), None, 0),
    ("2009/07/15 23:59:59", (2009, 7, 15, 23, 59, 59), None, 0),
    ("12/25/2020 08:05", (2020, 12, 25, 8, 5, 0), None, 0),
    ("99/12/31 12:00:00", (1999, 12, 31, 12, 0, 0), None, 0),
    ("2038/06/01 00:00:01", (2038, 6, 1, 0, 0, 1), None, 0),
    ("2009/01/02 10:30:00 -0800 PST", (2009, 1, 2, 10, 30, 0), -480, 0),
    ("2009/07/02 10:30:00 0530 IST", (2009, 7, 2, 10, 30, 0), 330, 0),
    ("2009/07/02 10:30:00 -0330 NDT", (2009, 7, 2, 10, 30, 0), -210, 0),
    ("2009/07/02 10:30:00 0000 UTC", (2009, 7, 2, 10, 30, 0), 0, 0),
    ("2009/07/02 10:30:00 1400 ", (2009, 7, 2, 10, 30, 0), 840, 0),
]

FORMAT = [
    0,
    1230854400,   # 2009-01-02 00:00 UTC
    1247702399,   # mid-July 2009
    1700000000,
    2147483647,   # last 32-bit second
    2147483648,
    4102444800,   # 2100-01-01 UTC
]


def main():
    for tz in ZONES:
        zone = ZoneInfo(tz)
        for text, (y, mo, d, h, mi, s), east, date_only in PARSE:
            if east is None:
                when = datetime(y, mo, d, h, mi, s, tzinfo=zone)
            else:
                when = datetime(y, mo, d, h, mi, s, tzinfo=timezone(timedelta(minutes=east)))
            print("parse\t%s\t%s\t%d\t%d" % (tz, text, int(when.timestamp()), date_only))
        for secs in FORMAT:
            local = datetime.fromtimestamp(secs, zone)
            print("format\t%s\t%d\t%s\t%d\t%d" % (
                tz, secs, local.strftime("%Y/%m/%d %H:%M:%S"),
                int(local.utcoffset().total_seconds()), 1 if local.dst() else 0))


if __name__ == "__main__":
    main()
