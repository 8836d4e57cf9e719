#!/usr/bin/env python3
"""Writes the XML Schema of the statements document (docs/schema/stmtlink-report.xsd).

The frame, the statements and the statement of changes are laid out here as
the writers in report/ and statements/ write them; the notes list is made from
the note item table in report/notes_list.cpp, so that the schema follows the
table. `--check` compares instead of writing, for the tests.

    tools/make_schema.py [--check] [SOURCE-ROOT]
"""

import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<!--
  The statements document that stmtlink-birch, stmtlink-cedar and
  stmtlink-maple write, for those who import it. Made by tools/make_schema.py
  from the writers' layout and the note item table; do not edit by hand.

  The document itself is CP932 under the declared encoding name Shift_JIS,
  one element or tag per line, indented with tabs, lines ending in CR LF.
  What an XML Schema cannot say:
  - A heading's start tag carries Label and Amount together or neither.
  - ScheduleCostGoodsManufactured is there exactly when BASIC/PATTERN/PL/Cos
    is F3.
  - A note item of the notes list that the user hides leaves out its own tag
    and lines; the items under it that are shown stand in its place, in the
    element around it.
-->
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">

  <!-- Whole yen in base 10, a minus sign when negative, no plus sign and no
       leading zeros. -->
  <xs:simpleType name="Yen">
    <xs:restriction base="xs:string">
      <xs:pattern value="0|-?[1-9][0-9]*"/>
    </xs:restriction>
  </xs:simpleType>
  <!-- An amount the writers leave out when it is 0. -->
  <xs:simpleType name="NonZeroYen">
    <xs:restriction base="xs:string">
      <xs:pattern value="-?[1-9][0-9]*"/>
    </xs:restriction>
  </xs:simpleType>
  <!-- A heading's or total's Amount: empty when it comes to 0 yen. -->
  <xs:simpleType name="AmountOrEmpty">
    <xs:restriction base="xs:string">
      <xs:pattern value="(-?[1-9][0-9]*)?"/>
    </xs:restriction>
  </xs:simpleType>
  <!-- A date yyyymmdd, one decimal number without separators. -->
  <xs:simpleType name="Date">
    <xs:restriction base="xs:string">
      <xs:pattern value="[0-9]{8}"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:element name="REPORT">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="SYSTEM" type="System"/>
        <xs:element name="BASIC" type="Basic"/>
        <xs:element name="DATA" type="Data"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>

  <xs:complexType name="System">
    <xs:sequence>
      <xs:element name="GYOUMUPREFIX" type="xs:string" fixed="QX71"/>
      <xs:element name="VERSION" type="xs:string" fixed="1"/>
      <!-- The caller's wParam, a signed 16-bit number. -->
      <xs:element name="FUNCTIONID">
        <xs:simpleType>
          <xs:restriction base="xs:short">
            <xs:pattern value="0|-?[1-9][0-9]*"/>
          </xs:restriction>
        </xs:simpleType>
      </xs:element>
      <!-- The program's string resource 1; empty when it is missing. -->
      <xs:element name="CONNECTEDPROGRAMVER" type="xs:string"/>
      <xs:element name="PROGRAMNAME" type="xs:string"/>
      <xs:element name="PROGRAMVER" type="xs:string"/>
    </xs:sequence>
  </xs:complexType>

  <xs:complexType name="Basic">
    <xs:sequence>
      <!-- The company name in full-width characters. -->
      <xs:element name="KOMONSAKINAME" type="xs:string"/>
      <xs:element name="JIGYOUNENDOFROM" type="Date"/>
      <xs:element name="JIGYOUNENDOTO" type="Date"/>
      <xs:element name="PATTERN">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="BS">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="CA">
                    <xs:complexType>
                      <xs:sequence>
                        <xs:element name="Doubtful" type="xs:string" fixed="A2"/>
                      </xs:sequence>
                    </xs:complexType>
                  </xs:element>
                  <xs:element name="PPE">
                    <xs:complexType>
                      <xs:sequence>
                        <xs:element name="DepImp" type="xs:string" fixed="B4"/>
                      </xs:sequence>
                    </xs:complexType>
                  </xs:element>
                  <xs:element name="IOA">
                    <xs:complexType>
                      <xs:sequence>
                        <xs:element name="Doubtful" type="xs:string" fixed="C2"/>
                        <xs:element name="DepImp" type="xs:string" fixed="D4"/>
                      </xs:sequence>
                    </xs:complexType>
                  </xs:element>
                </xs:sequence>
              </xs:complexType>
            </xs:element>
            <xs:element name="PL">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="Sales" type="xs:string" fixed="E3"/>
                  <!-- F3: the company keeps a schedule of cost of goods
                       manufactured; F1: it does not. -->
                  <xs:element name="Cos">
                    <xs:simpleType>
                      <xs:restriction base="xs:string">
                        <xs:enumeration value="F1"/>
                        <xs:enumeration value="F3"/>
                      </xs:restriction>
                    </xs:simpleType>
                  </xs:element>
                  <xs:element name="Sga" type="xs:string" fixed="G1"/>
                </xs:sequence>
              </xs:complexType>
            </xs:element>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
    </xs:sequence>
  </xs:complexType>

  <xs:complexType name="Data">
    <xs:sequence>
      <xs:element name="BalanceSheet" type="BalanceSheet"/>
      <xs:element name="IncomeStatement" type="IncomeStatement"/>
      <xs:element name="ScheduleCostGoodsManufactured" type="ScheduleCostGoodsManufactured"
                  minOccurs="0"/>
      <xs:element name="StatementChangesNetAssets" type="StatementChangesNetAssets"/>
      <!-- Only when the notes were read. -->
      <xs:element name="ListNotesNonConsolidated" type="ListNotesNonConsolidated" minOccurs="0"/>
    </xs:sequence>
  </xs:complexType>

  <!-- One account: its label and its closing balance, never 0. -->
  <xs:complexType name="Item">
    <xs:simpleContent>
      <xs:extension base="NonZeroYen">
        <xs:attribute name="Label" type="xs:string" use="required"/>
      </xs:extension>
    </xs:simpleContent>
  </xs:complexType>

  <!-- A heading: Label and Amount of its total entry, or no attributes when
       the company has no such entry. -->
  <xs:attributeGroup name="HeadingEntry">
    <xs:attribute name="Label" type="xs:string"/>
    <xs:attribute name="Amount" type="AmountOrEmpty"/>
  </xs:attributeGroup>

  <xs:complexType name="Items">
    <xs:sequence>
      <xs:element name="Item" type="Item" minOccurs="0" maxOccurs="unbounded"/>
    </xs:sequence>
    <xs:attributeGroup ref="HeadingEntry"/>
  </xs:complexType>

  <!-- A total line: a start tag with both attributes, directly followed by
       its end tag. -->
  <xs:complexType name="Total">
    <xs:attribute name="Label" type="xs:string" use="required"/>
    <xs:attribute name="Amount" type="AmountOrEmpty" use="required"/>
  </xs:complexType>

  <xs:complexType name="BalanceSheet">
    <xs:sequence>
      <xs:element name="Assets">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="CurrentAssets" type="Items"/>
            <xs:element name="NoncurrentAssets">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="PropertyPlantAndEquipment" type="Items"/>
                  <xs:element name="IntangibleAssets" type="Items"/>
                  <xs:element name="InvestmentsAndOtherAssets" type="Items"/>
                </xs:sequence>
                <xs:attributeGroup ref="HeadingEntry"/>
              </xs:complexType>
            </xs:element>
            <xs:element name="DeferredAssets" type="Items"/>
          </xs:sequence>
          <xs:attributeGroup ref="HeadingEntry"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="Liabilities">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="CurrentLiabilities" type="Items"/>
            <xs:element name="NoncurrentLiabilities" type="Items"/>
          </xs:sequence>
          <xs:attributeGroup ref="HeadingEntry"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="NetAssets" type="Items"/>
    </xs:sequence>
  </xs:complexType>

  <!-- Total lines are there only when the company has their entries. -->
  <xs:complexType name="IncomeStatement">
    <xs:sequence>
      <xs:element name="NetSales" type="Items"/>
      <xs:element name="CostOfSales" type="Items"/>
      <xs:element name="GrossProfit" type="Total" minOccurs="0"/>
      <xs:element name="SellingGeneralAndAdministrativeExpenses" type="Items"/>
      <xs:element name="OperatingIncome" type="Total" minOccurs="0"/>
      <xs:element name="NonOperatingIncome" type="Items"/>
      <xs:element name="NonOperatingExpenses" type="Items"/>
      <xs:element name="OrdinaryIncome" type="Total" minOccurs="0"/>
      <xs:element name="ExtraordinaryIncome" type="Items"/>
      <xs:element name="ExtraordinaryLoss" type="Items"/>
      <xs:element name="IncomeBeforeIncomeTaxes" type="Total" minOccurs="0"/>
      <!-- Always without attributes. -->
      <xs:element name="IncomeTaxes">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="Item" type="Item" minOccurs="0" maxOccurs="unbounded"/>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
      <xs:element name="NetIncome" type="Total" minOccurs="0"/>
    </xs:sequence>
  </xs:complexType>

  <xs:complexType name="ScheduleCostGoodsManufactured">
    <xs:sequence>
      <xs:element name="MaterialCost" type="Items"/>
      <xs:element name="LaborCost" type="Items"/>
      <!-- Only when the company has a subcontract cost entry. -->
      <xs:element name="SubcontractCost" type="Items" minOccurs="0"/>
      <xs:element name="OverheadExpenses" type="Items"/>
      <xs:element name="TotalProductionCostUtilized" type="Total" minOccurs="0"/>
      <xs:element name="WorkProcessBeginningInventories" type="Items"/>
      <xs:element name="SubtotalScheduleCostGoodsManufactured" type="Total" minOccurs="0"/>
      <xs:element name="WorkProcessClosingInventories" type="Items"/>
      <xs:element name="CostFinishedGoods" type="Total" minOccurs="0"/>
    </xs:sequence>
  </xs:complexType>

  <!-- The equity items in their fixed order; an item whose three figures are
       all 0 is left out, and so is each figure that is 0. -->
  <xs:complexType name="StatementChangesNetAssets">
    <xs:sequence>
      <!-- 1 shareholders' equity, 2 members' equity. -->
      <xs:element name="Select">
        <xs:simpleType>
          <xs:restriction base="xs:string">
            <xs:enumeration value="1"/>
            <xs:enumeration value="2"/>
          </xs:restriction>
        </xs:simpleType>
      </xs:element>
      <xs:element name="ChangesNetAssetsItem" minOccurs="0" maxOccurs="12">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="AccountList">
              <xs:simpleType>
                <xs:restriction base="xs:string">
%(accounts)s
                </xs:restriction>
              </xs:simpleType>
            </xs:element>
            <xs:element name="BalanceEndPreviousPeriod" type="NonZeroYen" minOccurs="0"/>
            <xs:element name="ChangesItemsDuringPeriod" minOccurs="0">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="TotalChangesItemsDuringPeriod" type="Yen"/>
                  <!-- Only under 繰越利益剰余金: the period's net income. -->
                  <xs:element name="ChangesItem" minOccurs="0">
                    <xs:complexType>
                      <xs:sequence>
                        <xs:element name="Reason" type="xs:string" fixed="当期純利益"/>
                        <xs:element name="Amount" type="NonZeroYen"/>
                      </xs:sequence>
                    </xs:complexType>
                  </xs:element>
                </xs:sequence>
              </xs:complexType>
            </xs:element>
            <xs:element name="BalanceEndCurrentPeriod" type="NonZeroYen" minOccurs="0"/>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
    </xs:sequence>
  </xs:complexType>

  <!-- The notes list: each shown note item with its lines of text, then the
       shown items under it, in the order of the item table. -->
  <xs:complexType name="ListNotesNonConsolidated">
    <xs:sequence>
%(top)s
    </xs:sequence>
  </xs:complexType>
'''

ACCOUNTS = ["資本金", "資本準備金", "その他資本剰余金", "利益準備金", "別途積立金", "任意積立金",
            "繰越利益剰余金", "自己株式", "その他有価証券評価差額金", "繰延ヘッジ損益",
            "土地再評価差額金", "新株予約権"]


def note_rows(root):
    text = (root / "report" / "notes_list.cpp").read_text(encoding="utf-8")
    rows = [(int(level), name) for _, _, level, name in
            re.findall(r'\{(\d+),\s*(\d+),\s*(\d+),\s*"([^"]+)"\}', text)]
    names = [n for _, n in rows]
    if len(rows) != 177 or len(set(names)) != len(names):
        sys.exit("make_schema.py: the note item table is not 177 items of distinct names")
    return rows


def children(rows, start, end):
    """The indexes of the items directly under the range [start, end)."""
    out, i = [], start
    while i < end:
        out.append(i)
        i = subtree_end(rows, i)
    return out


def subtree_end(rows, i):
    j = i + 1
    while j < len(rows) and rows[j][0] > rows[i][0]:
        j += 1
    return j


def schema(root):
    rows = note_rows(root)
    out = [HEAD % {
        "accounts": "\n".join('                  <xs:enumeration value="%s"/>' % escape(a)
                              for a in ACCOUNTS),
        "top": "\n".join('      <xs:group ref="note-%s"/>' % rows[i][1]
                         for i in children(rows, 0, len(rows))),
    }]
    for i, (level, name) in enumerate(rows):
        under = children(rows, i + 1, subtree_end(rows, i))
        refs = "".join('\n          <xs:group ref="note-%s"/>' % rows[k][1] for k in under)
        # The item itself, or, when it is hidden, the items under it.
        out.append('''
  <xs:group name="note-%(n)s">
    <xs:choice>
      <xs:element name="%(n)s" type="note-%(n)s"/>
      <xs:sequence>%(refs)s
      </xs:sequence>
    </xs:choice>
  </xs:group>
  <xs:complexType name="note-%(n)s">
    <xs:sequence>
      <xs:element name="Line" type="xs:string" minOccurs="0" maxOccurs="unbounded"/>%(refs2)s
    </xs:sequence>
  </xs:complexType>
''' % {"n": name, "refs": refs.replace("\n          ", "\n        ") if refs else "",
       "refs2": refs.replace("\n          ", "\n      ")})
    out.append("</xs:schema>\n")
    return "".join(out)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    root = Path(args[0]) if args else Path(__file__).resolve().parents[1]
    target = root / "docs" / "schema" / "stmtlink-report.xsd"
    text = schema(root)
    if check:
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            sys.exit("make_schema.py: %s is not what tools/make_schema.py makes; run it" % target)
        return
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
