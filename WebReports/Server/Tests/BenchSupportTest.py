"""The page readers of the web-reports benchmarks (bench_support.py) on a
page the report pages' tests keep as it was written (single-patchel.html of
WebReports/Pages/ReportPagesTesting/PageSamples): a section's rows are those
below its own heading, also when the navigation history names the other
sections first."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_support import found_counts, section_rows, table_rows  # noqa: E402

SAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Pages", "ReportPagesTesting",
                      "PageSamples", "single-patchel.html")


def read_sample():
    with open(SAMPLE, encoding="latin-1") as page:
        return page.read()


def rows_between(page, first, last):
    """The rows after the marker first and before the marker last."""
    start = page.index(first)
    end = page.index(last, start)
    return [cells for position, cells in table_rows(page) if start < position < end]


class SectionRowsTest(unittest.TestCase):
    def setUp(self):
        self.page = read_sample()
        self.affected = rows_between(self.page, 'id="ACDiv"', 'id="RCDiv"')
        self.remediated = rows_between(self.page, 'id="RCDiv"', "<h3")
        self.assertEqual(found_counts(self.page, "computers")[:2], [len(self.affected), len(self.remediated)])
        self.assertNotEqual(self.affected, self.remediated, "the sample's sections list other computers")

    def test_each_section_reads_its_own_rows(self):
        self.assertEqual(section_rows(self.page, "Affected Computers"), self.affected)
        self.assertEqual(section_rows(self.page, "Remediated Computers"), self.remediated)
        self.assertEqual(section_rows(self.page, "Computers Nowhere"), [])

    def test_the_navigation_history_naming_a_section_first_changes_nothing(self):
        # A visit of a remediated-computers list and of an affected one, as
        # the history box lists them above the report.
        visits = "".join('<li> &nbsp;<a href="/webreports?page=%s&amp;Patchel=1">%s</a>' % (page, title)
                         for page, title in (("RemediatedComputerListReport", "Remediated Computers"),
                                             ("RelevantComputerListReport", "Affected Computers")))
        page, count = re.subn(r'(<ul id="wr_historyList">)', lambda match: match.group(1) + visits, self.page)
        self.assertEqual(count, 1)
        self.assertLess(page.index("Remediated Computers"), page.index('id="ACDiv"'))
        self.assertEqual(section_rows(page, "Remediated Computers"), self.remediated)
        self.assertEqual(section_rows(page, "Affected Computers"), self.affected)


if __name__ == "__main__":
    unittest.main()
