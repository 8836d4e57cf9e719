"""The viewer on documents the real programs write: the trading company A, the
same company kept with a cost schedule, and with notes."""

import html.parser
import json
import os
import pty
import shutil
import struct
import subprocess
import tempfile
import unittest

import company_a
import test_notes
from harness import BIN, ROOT, WorldTest

SCRIPT = "click 1020\nset 1015 C:\\out\\report.xml\n"
CHROMIUM = shutil.which("chromium") or ("/usr/bin/chromium" if os.path.exists("/usr/bin/chromium")
                                        else None)

# What the checks find in company A, worked out from its accounts: the heading
# accounts of the sample do not match their accounts, and the income-tax items
# include the net-income account itself.
A_WARNINGS = [
    ("heading", "balance sheet: 資産の部 is 5,000,000 but its items add up to 3,000,200"),
    ("heading", "balance sheet: 流動資産 is 3,000,000 but its items add up to 1,130,000"),
    ("heading", "balance sheet: 有形固定資産 is 0 but its items add up to 1,900,100"),
    ("heading", "balance sheet: 流動負債 is 800,000 but its items add up to 200,000"),
    # 自己株式 30,000 counts against net assets.
    ("heading", "balance sheet: 純資産の部 is 4,200,000 but its items add up to 4,380,000"),
    ("income", "income statement: 当期純利益 is 200,000 but 税引前当期純利益 - 法人税等 = 734"),
]
COST_WARNINGS = [
    ("heading", "cost schedule: 外注加工費 is 0 but its items add up to 50,000"),
    ("cost-schedule", "cost schedule: 当期総製造費用 is 650,000 but 材料費 + 労務費 + 外注加工費 + 経費"
                      " = 600,000"),
    ("cost-finished-goods", "cost schedule: 当期製品製造原価 650,000 is not among the cost of sales"
                            " items of the income statement"),
]


def view(*args, env=None):
    e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "COLUMNS": "160"}
    for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if k in os.environ:
            e[k] = os.environ[k]
    e.update(env or {})
    p = subprocess.run([str(BIN / "stmtlink-view"), *map(str, args)], env=e, capture_output=True,
                       timeout=60)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")


class Cells(html.parser.HTMLParser):
    """The rows of every table as lists of cell texts."""

    def __init__(self):
        super().__init__()
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell.strip())
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


class Viewer(WorldTest):
    def document(self, sql):
        self.w.make_db(sql)
        r = self.w.run(script=SCRIPT)
        self.assertEqual(r.status, 0, r.stderr)
        return self.w.out / "report.xml"

    def test_company_a_text(self):
        doc = self.document(company_a.sql())
        status, out, err = view(doc)
        self.assertEqual(status, 1, err)
        lines = out.splitlines()
        self.assertEqual(lines[:2], ["ＡＢＣ株式会社", "Fiscal period 2024/04/01 - 2025/03/31"])
        # Assets beside liabilities on a wide terminal.
        side = [l for l in lines if "現金" in l]
        self.assertEqual(len(side), 1)
        self.assertIn("│", side[0])
        self.assertIn("買掛金", side[0])
        self.assertRegex(side[0], r"現金 +130,000 +│ +買掛金 +-100,000$")
        # The income statement's widest line is its 販売費及び一般管理費合計 (24
        # columns) with amounts of up to 10 columns: a line is 36 columns.
        self.assertIn("売上総利益" + " " * 18 + "500,000", lines)
        self.assertIn("販売費及び一般管理費合計    300,000", lines)
        self.assertIn("法人税等合計" + " " * 16 + "200,500*", lines)
        self.assertIn("                前期末残高  当期変動額  当期末残高", lines)
        self.assertIn("繰越利益剰余金   3,000,000     200,000   3,200,000", lines)
        self.assertEqual(lines[-len(A_WARNINGS):], ["warning: " + m for _, m in A_WARNINGS])
        # Narrow: one under the other.
        status, out, _ = view("--width", "50", doc)
        self.assertEqual(status, 1)
        self.assertNotIn("│", out)

    def test_company_a_json_and_csv(self):
        doc = self.document(company_a.sql())
        status, out, err = view("--json", doc)
        self.assertEqual(status, 1)
        self.assertEqual(err.splitlines(), ["stmtlink-view: warning: " + m for _, m in A_WARNINGS])
        data = json.loads(out)
        self.assertEqual(data["company"], "ＡＢＣ株式会社")
        self.assertEqual(data["period"], {"from": 20240401, "to": 20250331})
        assets, liabilities, net = data["balanceSheet"]
        self.assertEqual((assets["label"], assets["amount"]), ("資産の部", 5000000))
        current = assets["sections"][0]
        self.assertEqual(current["items"], [{"label": "現金", "amount": 130000},
                                            {"label": "普通預金", "amount": 1000000}])
        self.assertEqual(current["sum"], 1130000)
        noncurrent = assets["sections"][1]
        self.assertIsNone(noncurrent["amount"])
        self.assertEqual([s["element"] for s in noncurrent["sections"]],
                         ["PropertyPlantAndEquipment", "IntangibleAssets",
                          "InvestmentsAndOtherAssets"])
        self.assertEqual(liabilities["sections"][0]["items"][1],
                         {"label": "未払金<&>", "amount": 300000})
        self.assertEqual(net["items"][-1], {"label": "自己株式", "amount": 30000, "deduction": True})
        totals = {s["element"]: s["amount"] for s in data["incomeStatement"] if s.get("total")}
        self.assertEqual(totals, {"GrossProfit": 500000, "OrdinaryIncome": 201234,
                                  "IncomeBeforeIncomeTaxes": 201234, "NetIncome": 200000})
        self.assertIsNone(data["costSchedule"])
        self.assertIsNone(data["notes"])
        changes = data["changesInNetAssets"]
        self.assertEqual((changes["kind"], changes["title"]), (2, "社員資本等変動計算書"))
        self.assertEqual([i["name"] for i in changes["items"]],
                         ["資本金", "別途積立金", "任意積立金", "繰越利益剰余金", "自己株式"])
        self.assertEqual(changes["items"][3],
                         {"name": "繰越利益剰余金", "previous": 3000000, "changes": 200000,
                          "current": 3200000,
                          "reasons": [{"reason": "当期純利益", "amount": 200000}]})
        self.assertEqual([(w["check"], w["message"]) for w in data["warnings"]], A_WARNINGS)

        csv_dir = self.w.root / "csv"
        status, out, _ = view("--csv", csv_dir, doc)
        self.assertEqual((status, out), (1, ""))
        self.assertEqual(sorted(p.name for p in csv_dir.iterdir()),
                         ["balance_sheet.csv", "changes_in_net_assets.csv", "checks.csv",
                          "income_statement.csv"])
        bs = (csv_dir / "balance_sheet.csv").read_bytes().decode("utf-8")
        self.assertIn('\r\n"Liabilities/CurrentLiabilities","item","買掛金",-100000\r\n', bs)

    def test_manufacturing_company(self):
        doc = self.document(company_a.sql(mfg=1, extra_rows=company_a.COST_ACCOUNTS))
        status, out, _ = view(doc)
        self.assertEqual(status, 1)
        self.assertIn("\n製造原価報告書\n", out)
        self.assertRegex(out, r"\n  材料費 +400,000\n")
        self.assertEqual(out.splitlines()[-9:],
                         ["warning: " + m for _, m in A_WARNINGS + COST_WARNINGS])
        data = json.loads(view("--json", doc)[1])
        self.assertEqual([(s["element"], s.get("amount")) for s in data["costSchedule"]],
                         [("MaterialCost", 400000), ("LaborCost", None), ("SubcontractCost", 0),
                          ("OverheadExpenses", None), ("TotalProductionCostUtilized", 650000),
                          ("WorkProcessBeginningInventories", None),
                          ("WorkProcessClosingInventories", None),
                          ("CostFinishedGoods", 650000)])

    def test_company_with_notes(self):
        doc = self.document(company_a.sql() + test_notes.notes_sql())
        status, out, _ = view(doc)
        self.assertEqual(status, 1)
        self.assertIn("\n個別注記表\n\n"
                      "継続企業の前提に関する注記\n"
                      "    当社は継続企業です。\n"
                      "    A & B\n"
                      "重要な会計方針に係る事項に関する注記\n"
                      "    方針\n"
                      "  資産の評価基準及び評価方法\n"
                      "      資産の評価\n"
                      "    有価証券の評価基準及び評価方法\n"
                      "        <A>\n"
                      "\n"
                      "\n", out)
        notes = json.loads(view("--json", doc)[1])["notes"]
        self.assertEqual([n["element"] for n in notes],
                         ["NotesGoingConcernAssumption", "NotesSignificantAccountingPolicy"])
        self.assertEqual(notes[1]["notes"][0]["notes"][0]["lines"], ["<A>", ""])

    def test_colours_only_on_a_terminal(self):
        doc = self.document(company_a.sql())
        cases = [({}, [], True), ({"NO_COLOR": "1"}, [], False), ({}, ["--no-color"], False)]
        for env, args, coloured in cases:
            with self.subTest(env=env, args=args):
                master, slave = pty.openpty()
                e = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **env}
                p = subprocess.Popen([str(BIN / "stmtlink-view"), *args, str(doc)], stdout=slave,
                                     env=e)
                os.close(slave)
                got = b""
                while True:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:
                        break
                    if not chunk:
                        break
                    got += chunk
                os.close(master)
                self.assertEqual(p.wait(timeout=60), 1)
                self.assertIn("流動資産".encode(), got)
                self.assertEqual(b"\x1b[" in got, coloured)
        # A pipe is no terminal.
        self.assertNotIn("\x1b", view(doc)[1])

    def sample_years(self):
        """The sample company's two years, each written by a real run."""
        sql = ((ROOT / "examples" / "sample_company.sql").read_text(encoding="utf-8") +
               (ROOT / "examples" / "sample_company_previous.sql").read_text(encoding="utf-8"))
        this = self.document(sql).rename(self.w.root / "this.xml")
        last = self.document(sql + "UPDATE users SET selected_second = 2;")
        return this, last.rename(self.w.root / "last.xml")

    def test_previous_year_beside_this_year(self):
        this, last = self.sample_years()
        status, out, err = view("--previous", last, this)
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[:2], ["株式会社サンプル商事", "This year 2024/04/01 - 2025/03/31, "
                                     "last year 2023/04/01 - 2024/03/31"])
        words = {l.split()[0]: l.split()[1:] for l in lines if l.strip()}
        # Sales 67,800,000 against 59,400,000 (12 months of 5,000,000 and of
        # 4,300,000 plus 100,000 a month): 8,400,000 more, 14.1%.
        self.assertEqual(words["売上高合計"], ["67,800,000", "59,400,000", "8,400,000", "14.1%"])
        # Sundries were booked only last year, the scrapped equipment only
        # this year.
        self.assertEqual(words["雑費"], ["120,000", "-120,000", "gone"])
        self.assertEqual(words["固定資産除却損"], ["10,000", "10,000", "new"])
        self.assertEqual(words["繰越利益剰余金"], ["11,643,000", "7,800,000", "3,843,000", "49.3%"])
        self.assertEqual(lines[-1], "All figures add up.")

        data = json.loads(view("--json", "--previous", last, this)[1])
        self.assertEqual((data["current"]["period"], data["previous"]["period"]),
                         ({"from": 20240401, "to": 20250331}, {"from": 20230401, "to": 20240331}))
        sga = [l for s in data["statements"] for l in s["lines"]
               if l["path"] == "SellingGeneralAndAdministrativeExpenses"]
        self.assertEqual({l["label"]: l["status"] for l in sga if l["status"] != "both"},
                         {"雑費": "gone"})
        csv_dir = self.w.root / "csv"
        self.assertEqual(view("--csv", csv_dir, "--previous", last, this)[0], 0)
        bs = (csv_dir / "balance_sheet.csv").read_bytes().decode("utf-8")
        self.assertIn('\r\n"Liabilities/NoncurrentLiabilities","item","長期借入金","",8800000,'
                      '10000000,-1200000,-12.0,"both"\r\n', bs)
        page = self.w.root / "compare.html"
        self.assertEqual(view("--html", page, "--previous", last, this)[0], 0)
        self.assertIn("<td class=\"status\">gone</td>", page.read_text(encoding="utf-8"))

    def test_previous_year_warnings_and_unreadable_documents(self):
        this, last = self.sample_years()
        other = self.w.hand_made / "other.xml"
        other.write_bytes(last.read_bytes().replace("株式会社サンプル商事".encode("cp932"),
                                                    "株式会社ベツモノ".encode("cp932")))
        status, out, err = view("--previous", other, this)
        self.assertEqual(status, 1, err)
        self.assertIn("warning: the documents are of different companies: this year "
                      "株式会社サンプル商事, last year 株式会社ベツモノ", out)
        # This year as its own last year: the periods do not follow.
        status, out, _ = view("--json", "--previous", this, this)
        self.assertEqual(status, 1)
        self.assertEqual([w["check"] for w in json.loads(out)["warnings"]], ["periods"])

        cut = self.w.hand_made / "cut.xml"
        cut.write_bytes(b"\r\n".join(last.read_bytes().split(b"\r\n")[:30]) + b"\r\n")
        missing = self.w.root / "missing.xml"
        page = self.w.root / "p.html"
        for args, named in (([cut, this], r"cut\.xml:31: Premature end of data"),
                            ([missing, this], r"missing\.xml: cannot open the file"),
                            ([last, cut], r"cut\.xml:31: Premature end of data")):
            with self.subTest(named=named):
                status, out, err = view("--html", page, "--previous", *args)
                self.assertEqual((status, out), (2, ""))
                self.assertRegex(err, r"^stmtlink-view: .*" + named)
                self.assertFalse(page.exists())

    def test_validate_against_the_document_schema(self):
        doc = self.document(company_a.sql(mfg=1, extra_rows=company_a.COST_ACCOUNTS) +
                            test_notes.notes_sql())
        self.assertEqual(view("--validate", doc), (0, f"{doc}: valid\n", ""))
        lines = doc.read_bytes().split(b"\r\n")

        def line_of(part):
            return next(i for i, l in enumerate(lines) if part.encode("cp932") in l) + 1

        # Each case breaks one line of a real document; the violation is told
        # with that line (a line emptied: with the next element's).
        cases = [
            ("an amount with separators", "<Item Label=\"現金\">130000</Item>",
             "<Item Label=\"現金\">130,000</Item>", "Item"),
            ("a heading amount of 0 yen, which the writer leaves empty",
             "<CurrentAssets Label=\"流動資産\" Amount=\"3000000\">",
             "<CurrentAssets Label=\"流動資産\" Amount=\"0\">", "Amount"),
            ("a date with separators", "<JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM>",
             "<JIGYOUNENDOFROM>2024-04-01</JIGYOUNENDOFROM>", "JIGYOUNENDOFROM"),
            ("a missing header element", "<VERSION>1</VERSION>", "", "FUNCTIONID"),
            ("an element the writers never write", "Select>", "Selected>", "Selected"),
            ("a fixed text changed", "<GYOUMUPREFIX>QX71<", "<GYOUMUPREFIX>QX72<",
             "GYOUMUPREFIX"),
        ]
        for name, before, after, named in cases:
            with self.subTest(name):
                at = line_of(before)
                broken = list(lines)
                broken[at - 1] = broken[at - 1].replace(before.encode("cp932"),
                                                        after.encode("cp932"))
                path = self.w.hand_made / "broken.xml"
                path.write_bytes(b"\r\n".join(broken))
                status, out, err = view("--validate", path)
                self.assertEqual((status, out), (1, ""), err)
                at += 0 if after else 1
                self.assertRegex(err, rf"^stmtlink-view: .*broken\.xml:{at}: .*{named}")
        # A document that is no XML at all cannot be read: status 2.
        path = self.w.hand_made / "cut.xml"
        path.write_bytes(b"\r\n".join(lines[:12]))
        status, _, err = view("--validate", path)
        self.assertEqual(status, 2)
        self.assertIn("Premature end of data", err)

    @unittest.skipIf(shutil.which("pdftotext") is None or shutil.which("pdftoppm") is None,
                     "poppler-utils is not installed: the PDF is not checked")
    def test_pdf_pages(self):
        # The sample's year with sixty note lines, each too long for one
        # printed line: the notes run over pages, and every note line must
        # stay whole on one of them.
        long_lines = "".join(f"<Line>注記{n:02d}始{'い' * 100}終{n:02d}</Line>' || char(13, 10) || '"
                             for n in range(60))
        sql = ((ROOT / "examples" / "sample_company.sql").read_text(encoding="utf-8") +
               "UPDATE saved_statements SET content = replace(content, '<Line>115,965円</Line>', "
               f"'{long_lines}<Line>115,965円</Line>') WHERE kind = 1000;")
        doc = self.document(sql)
        pdf = self.w.root / "year.pdf"
        status, out, err = view("--pdf", pdf, doc)
        self.assertEqual((status, out), (0, ""), err)
        pages = self.pdf_pages(pdf)
        n = len(pages)
        self.assertGreaterEqual(n, 3)
        for i, page in enumerate(pages, 1):
            lines = [l.strip() for l in page.splitlines() if l.strip()]
            # Numbered at the foot; after the first, the company on top.
            self.assertEqual(lines[-1], f"{i} / {n}")
            if i > 1:
                self.assertRegex(lines[0], r"^株式会社サンプル商事 +2024/04/01 – 2025/03/31$")
        text = "\f".join(pages)
        self.assertRegex(text, r"\n *売上高合計 +67,800,000\n")
        self.assertRegex(text, r"\n *期末商品棚卸高 +△2,300,000\n")
        # Every note line on one page, once; the notes' title repeated where
        # they go on.
        for k in range(60):
            on = [i for i, page in enumerate(pages) if f"注記{k:02d}始" in page]
            self.assertEqual(len(on), 1, k)
            self.assertIn(f"終{k:02d}", pages[on[0]], k)
        continued = [p for p in pages if "個別注記表（続き）" in p]
        self.assertTrue(continued)
        for p in continued:
            self.assertEqual([l.strip() for l in p.splitlines() if l.strip()][1], "個別注記表（続き）")

    def test_pdf_of_two_years(self):
        if shutil.which("pdftotext") is None:
            self.skipTest("poppler-utils is not installed: the PDF is not checked")
        this, last = self.sample_years()
        pdf = self.w.root / "years.pdf"
        status, out, err = view("--pdf", pdf, "--previous", last, this)
        self.assertEqual((status, out), (0, ""), err)
        text = "\f".join(self.pdf_pages(pdf))
        self.assertRegex(text, r"当期 +前期 +増減 +増減率")
        self.assertRegex(text, r"\n *売上高合計 +67,800,000 +59,400,000 +8,400,000 +14.1%\n")
        self.assertRegex(text, r"\n *雑費 +120,000 +△120,000 +gone\n")

    def pdf_pages(self, pdf):
        """The text of each page (pdftotext), checked against the pictures of
        the pages (pdftoppm): as many, each an A4 page."""
        p = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True,
                           timeout=120, check=True)
        pages = p.stdout.decode("utf-8").split("\f")
        if pages and not pages[-1].strip():
            pages.pop()
        pictures = self.w.root / "pages"
        pictures.mkdir(exist_ok=True)
        subprocess.run(["pdftoppm", "-r", "36", "-png", str(pdf), str(pictures / "p")],
                       capture_output=True, timeout=120, check=True)
        pngs = sorted(pictures.iterdir())
        self.assertEqual(len(pngs), len(pages))
        for png in pngs:
            # A4 at 36 dots an inch: 297.6 by 420.9 dots.
            width, height = struct.unpack(">II", png.read_bytes()[16:24])
            self.assertEqual((width, height), (298, 421))
        shutil.rmtree(pictures)
        return pages

    def test_truncated_document(self):
        doc = self.document(company_a.sql())
        kept = doc.read_bytes().split(b"\r\n")[:40]
        cut = self.w.hand_made / "cut.xml"
        cut.write_bytes(b"\r\n".join(kept) + b"\r\n")
        status, out, err = view(cut)
        self.assertEqual((status, out), (2, ""))
        # Forty whole lines: the parser stops at the start of line 41.
        self.assertRegex(err, r"^stmtlink-view: .*cut\.xml:41: Premature end of data")
        status, out, err = view("--json", "--html", self.w.root / "p.html", cut)
        self.assertEqual((status, out), (2, ""))
        self.assertFalse((self.w.root / "p.html").exists())

    def test_the_page_never_replaces_the_document(self):
        doc = self.document(company_a.sql())
        before = doc.read_bytes()
        status, out, err = view("--html", doc, doc)
        self.assertEqual((status, out), (2, ""))
        self.assertIn("is the document itself", err)
        self.assertEqual(doc.read_bytes(), before)
        self.assertEqual(list(self.w.out.iterdir()), [doc])

    @unittest.skipIf(CHROMIUM is None, "chromium is not installed: the page is not checked in a "
                                       "browser")
    def test_html_page_in_a_browser(self):
        doc = self.document(company_a.sql(mfg=1, extra_rows=company_a.COST_ACCOUNTS) +
                            test_notes.notes_sql())
        page = self.w.root / "view.html"
        status, out, _ = view("--html", page, doc)
        self.assertEqual((status, out), (1, ""))
        with tempfile.TemporaryDirectory() as profile:
            p = subprocess.run([CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                                "--disable-quic", "--no-first-run",
                                "--disable-background-networking", "--disable-component-update",
                                "--disable-sync", f"--user-data-dir={profile}", "--dump-dom",
                                page.as_uri()], capture_output=True, timeout=120,
                               env={**os.environ, "HOME": profile})
        self.assertEqual(p.returncode, 0, p.stderr.decode("utf-8", "replace"))
        cells = Cells()
        cells.feed(p.stdout.decode("utf-8"))
        rows = [r for r in cells.rows if r]
        for row in (["現金", "130,000"], ["買掛金", "△100,000"], ["未払金<&>", "300,000"],
                    ["自己株式", "△30,000"], ["資産の部合計", "5,000,000"],
                    ["負債及び純資産合計", "5,000,000"], ["売上総利益", "500,000"],
                    ["当期純利益", "200,000"], ["外注費", "50,000"], ["当期総製造費用", "650,000"],
                    ["繰越利益剰余金", "3,000,000", "200,000", "3,200,000"]):
            self.assertIn(row, rows)
        dom = p.stdout.decode("utf-8")
        self.assertIn("当社は継続企業です。", dom)
        self.assertIn("有形固定資産 is 0 but its items add up to 1,900,100", dom)


if __name__ == "__main__":
    unittest.main()
