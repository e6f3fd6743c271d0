"""The jobs the jobs pane lists: the depot's job specification with custom fields, "jobs" with
its filter expression, limits and file arguments, and job forms with the custom fields."""

import json
import unittest

from tessaryn_server.depot import Depot, demo_depot
from tessaryn_server.jobs import ExprError, parse_filter
from test_commands import DepotServer
from wireclient import ClientUser

JOBS = {
    "users": [{"name": "alice"}],
    "clients": [{"name": "ws", "owner": "alice", "root": "/ws", "have": "head"}],
    "jobspec": {"fields": [[106, "Severity", "select", 10, "optional"], [107, "Area", "word", 32]],
                "values": {"Severity": "A/B/C"}},
    "changes": [
        {"change": 1, "user": "alice", "desc": "One.", "jobs": ["j1", "j2"],
         "files": [{"path": "//depot/src/a.c", "content": "a\n"}]},
        {"change": 2, "user": "alice", "desc": "Two.", "jobs": ["j2", "j3"],
         "files": [{"path": "//depot/doc/b.txt", "content": "b\n"}]},
        {"change": 3, "user": "alice", "desc": "Copy.", "jobs": ["j4"],
         "files": [{"path": "//depot/src/b.txt", "action": "branch", "from": "//depot/doc/b.txt#1",
                    "content": "b\n"}]}],
    "jobs": [{"name": "j1", "status": "open", "user": "alice", "desc": "First.", "fields": {"Severity": "A"}},
             {"name": "j2", "status": "closed", "user": "bob", "desc": "Second.", "fields": {"Area": "ui"}},
             {"name": "j3", "status": "open", "user": "bob", "desc": "Third."},
             {"name": "j4", "status": "suspended", "user": "alice", "desc": "Fourth."}],
}


class Jobs(unittest.TestCase):
    def setUp(self):
        self.s = DepotServer(Depot.from_data(json.loads(json.dumps(JOBS))))
        self.addCleanup(self.s.close)

    def names(self, *args):
        return [r["Job"] for r in self.s.run("jobs", *args, tag=True)[1]]

    def test_jobspec_lists_every_field_and_the_value_lists(self):
        spec = self.s.run("jobspec", "-o")[0][0]
        fields = spec[spec.index("Fields:"):spec.index("Required:")]
        self.assertIn("\t106 Severity select 10 optional\n", fields)
        self.assertIn("\t107 Area word 32 optional\n", fields)
        self.assertLess(spec.index("\t101 Job"), spec.index("\t107 Area"))
        self.assertIn("\n\tStatus open/suspended/closed\n", spec)
        self.assertIn("\n\tSeverity A/B/C\n", spec)

    def test_filters_limits_and_file_arguments(self):
        cases = [
            ((), ["j1", "j2", "j3", "j4"]),
            (("-e", "status=open"), ["j1", "j3"]),
            (("-e", "status=open user=bob"), ["j3"]),
            (("-e", "status=closed | Severity=A"), ["j1", "j2"]),
            (("-e", "^status=open"), ["j2", "j4"]),
            (("-e", "(user=bob | severity=a) ^status=closed"), ["j1", "j3"]),
            (("-e", "desc*=Th*"), []),
            (("-e", "Description=th*"), ["j3"]),
            (("-e", "second"), ["j2"]),
            (("-m", "2", "-r"), ["j4", "j3"]),
            (("//depot/src/...",), ["j1", "j2", "j4"]),
            (("-i", "//depot/src/...",), ["j1", "j2", "j3", "j4"]),
            # One block per file argument: a job fixed under both is listed twice.
            (("//depot/src/a.c", "//depot/doc/..."), ["j1", "j2", "j2", "j3"]),
            (("-e", "status=open", "//depot/doc/..."), ["j3"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.names(*args), expected)
        self.assertIn("Syntax error", self.s.run("jobs", "-e", "(status=open")[0][0])

    def test_tagged_records_carry_the_custom_fields_and_text_lines_the_standard_ones(self):
        recs = {r["Job"]: r for r in self.s.run("jobs", "-l", tag=True)[1]}
        self.assertEqual((recs["j1"]["Severity"], recs["j2"]["Area"]), ("A", "ui"))
        self.assertEqual(self.s.run("jobs", "-e", "user=alice")[0],
                         ["j1 on 2023/11/14 by alice *open* 'First.'",
                          "j4 on 2023/11/14 by alice *suspended* 'Fourth.'"])

    def test_job_forms_with_custom_fields(self):
        out, recs, _ = self.s.run("job", "-o", "j1", tag=True)
        self.assertEqual(recs[0]["Severity"], "A")
        self.assertIn("Severity;code:106;type:select;len:10;val:A/B/C", recs[0]["specdef"])
        # A new job's form leaves the empty custom fields out; the definition has them.
        # (The comment block above the fields names them all.)
        self.assertNotIn("\nSeverity:", self.s.run("job", "-o", "x_new")[0][0])
        saved = "Job:\tj9\nStatus:\topen\nUser:\talice\nDescription:\n\tNew.\n\nArea:\tcore\n"
        self.assertEqual(self.s.run("job", "-i", cu=ClientUser(form=saved))[0], ["Job j9 saved."])
        self.assertEqual(self.s.depot.jobs["j9"]["Area"], "core")
        self.assertEqual(self.s.run("job", "-d", "j9")[0], ["Job j9 deleted."])
        self.assertNotIn("j9", self.s.depot.jobs)

    def test_bulk_jobs_and_the_demo(self):
        data = json.loads(json.dumps(JOBS))
        data["bulkJobs"] = {"count": 3, "prefix": "bulk", "fields": {"Area": "x"}}
        d = Depot.from_data(data)
        self.assertEqual(sorted(n for n in d.jobs if n.startswith("bulk")),
                         ["bulk000000", "bulk000001", "bulk000002"])
        self.assertEqual(d.jobs["bulk000001"]["Area"], "x")
        demo = demo_depot()
        self.assertEqual([f[1] for f in demo.jobspec.fields[5:]], ["Severity", "Component"])
        fixed = {j for c in demo.changes.values() if c.status == "submitted"
                 for p, _ in c.files if p.startswith("//depot/src/") for j in c.jobs}
        self.assertTrue(3 <= len(fixed) < len(demo.jobs))

    def test_status_values_in_a_block_of_their_own(self):
        data = json.loads(json.dumps(JOBS))
        data["jobspec"]["statusBlock"] = True
        spec = Depot.from_data(data).jobspec.text()
        self.assertIn("\nValues-Status:\topen/suspended/closed\n", spec)
        self.assertNotIn("\n\tStatus open/", spec)
        self.assertIn("\n\tSeverity A/B/C\n", spec)

    def test_a_spec_without_a_standard_field(self):
        data = json.loads(json.dumps(JOBS))
        data["jobspec"]["without"] = [104]
        data["jobspec"]["optional"] = [102]
        spec = Depot.from_data(data).jobspec.text()
        self.assertNotIn("\t104 ", spec)
        self.assertIn("\t102 Status select 10 optional\n", spec)
        self.assertIn("\t105 Description", spec)

    def test_malformed_expressions(self):
        for expr in ["(", "a=b)", "|", "a=b |"]:
            with self.subTest(expr=expr):
                self.assertRaises(ExprError, parse_filter, expr)


if __name__ == "__main__":
    unittest.main()
