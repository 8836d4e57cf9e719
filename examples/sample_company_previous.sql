-- The sample company's previous year: a second data set of 株式会社サンプル商事,
-- fiscal year 1 April 2023 - 31 March 2024, whose closing balances are the
-- balances that examples/sample_company.sql brings forward into 2024. Applied
-- after that script, on top of the engine schema; UTF-8 text.
--
-- The year differs from the next in its figures, and in two lines: 雑費, an
-- account of this year only, and 固定資産除却損, booked only the year after.

INSERT INTO data_sets (cursor_order, data_id, id_text, data_no, company_name, period_start,
                       period_end, mfg_cost_flag, extra_period_flag, intro_month_index,
                       companies_act, tax_flag, tax_result)
  VALUES (2, 'SMPL2023', NULL, 2, '株式会社サンプル商事', 20230401, 20240331, 0, 0, 0, 1, 0, 0);

-- The chart of the next year, and 雑費 among the selling and administrative
-- expenses.
INSERT INTO accounts (data_id, seq, account_key, name, name2, kind, side, category)
  SELECT 'SMPL2023', seq, account_key, name, name2, kind, side, category
  FROM accounts WHERE data_id = 'SMPL2024';
INSERT INTO accounts (data_id, seq, account_key, name, name2, kind, side, category) VALUES
  ('SMPL2023', 445,  61800000, '雑費',                     '', 0, 1, 0x40882800);

-- Bookings in whole yen by account code (key / 10000) and slot: 0 brought
-- forward, 1-12 the months April to March, 13 the closing adjustments.
CREATE TEMP TABLE booking (code INTEGER, slot INTEGER, debit INTEGER, credit INTEGER);

-- Every month: sales on credit, collected the month after; purchases on
-- credit, paid the month after; wages, rent, utilities, telephone, petty
-- cash, sundries, interest and a loan repayment from the bank account.
WITH RECURSIVE months(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM months WHERE i < 12),
m AS (SELECT i,
             4300000 + 100000 * i AS sales,
             CASE WHEN i = 1 THEN 4000000 ELSE 4300000 + 100000 * (i - 1) END AS collected,
             2580000 + 60000 * i AS purchases,
             CASE WHEN i = 1 THEN 2500000 ELSE 2580000 + 60000 * (i - 1) END AS paid
      FROM months)
INSERT INTO booking
            SELECT 1150, i, sales, 0 FROM m UNION ALL SELECT 4110, i, 0, sales FROM m
  UNION ALL SELECT 1131, i, collected, 0 FROM m UNION ALL SELECT 1150, i, 0, collected FROM m
  UNION ALL SELECT 5120, i, purchases, 0 FROM m UNION ALL SELECT 2110, i, 0, purchases FROM m
  UNION ALL SELECT 2110, i, paid, 0 FROM m UNION ALL SELECT 1131, i, 0, paid FROM m
  UNION ALL SELECT 6110, i, 1100000, 0 FROM m UNION ALL SELECT 1131, i, 0, 1100000 FROM m
  UNION ALL SELECT 6120, i, 300000, 0 FROM m UNION ALL SELECT 1131, i, 0, 300000 FROM m
  UNION ALL SELECT 6130, i, 50000 + 5000 * (i % 3), 0 FROM m
  UNION ALL SELECT 1131, i, 0, 50000 + 5000 * (i % 3) FROM m
  UNION ALL SELECT 6150, i, 30000, 0 FROM m UNION ALL SELECT 1131, i, 0, 30000 FROM m
  UNION ALL SELECT 1110, i, 100000, 0 FROM m UNION ALL SELECT 1131, i, 0, 100000 FROM m
  UNION ALL SELECT 6140, i, 70000, 0 FROM m UNION ALL SELECT 1110, i, 0, 70000 FROM m
  UNION ALL SELECT 6160, i, 20000, 0 FROM m UNION ALL SELECT 1110, i, 0, 20000 FROM m
  UNION ALL SELECT 6180, i, 10000, 0 FROM m UNION ALL SELECT 1110, i, 0, 10000 FROM m
  UNION ALL SELECT 7210, i, 22000, 0 FROM m UNION ALL SELECT 1131, i, 0, 22000 FROM m
  UNION ALL SELECT 2510, i, 100000, 0 FROM m UNION ALL SELECT 1131, i, 0, 100000 FROM m;

INSERT INTO booking VALUES
  -- May: the year before's corporate taxes paid.
  (2160, 2, 600000, 0), (1131, 2, 0, 600000),
  -- June: dividend of 400,000 with 40,000 set aside as legal reserve.
  (3330, 3, 440000, 0), (1131, 3, 0, 400000), (3310, 3, 0, 40000),
  -- June and December: interest received.
  (1131, 3, 1000, 0), (7110, 3, 0, 1000), (1131, 9, 1000, 0), (7110, 9, 0, 1000),
  -- October: accounting software bought.
  (1310, 7, 800000, 0), (1131, 7, 0, 800000),
  -- Closing: depreciation, inventory, corporate taxes.
  (6170, 13, 700000, 0), (1210, 13, 0, 200000), (1250, 13, 0, 300000), (1310, 13, 0, 200000),
  (5110, 13, 1800000, 0), (1170, 13, 0, 1800000), (1170, 13, 2000000, 0), (5130, 13, 0, 2000000),
  (9110, 13, 800000, 0), (2160, 13, 0, 800000);

-- Closing: the net income (3,178,000) carried to retained earnings.
INSERT INTO booking
  SELECT 3330, 13, 0, SUM(credit) - SUM(debit) FROM booking WHERE code BETWEEN 4000 AND 9998;

-- Brought forward: what makes each balance-sheet account close at the balance
-- the next year brings forward.
INSERT INTO booking
  SELECT code, 0, CASE WHEN net > 0 THEN net ELSE 0 END, CASE WHEN net < 0 THEN -net ELSE 0 END
  FROM (SELECT a.account_key / 10000 AS code,
               (x.debit - x.credit) / 10000 -
                 COALESCE((SELECT SUM(b.debit - b.credit) FROM booking b
                           WHERE b.code = a.account_key / 10000), 0) AS net
        FROM account_amounts x
        JOIN accounts a ON a.data_id = x.data_id AND a.seq = x.seq
        WHERE x.data_id = 'SMPL2024' AND x.amount_set = 1 AND x.slot = 0 AND a.kind = 0);

-- Every booked code must name an account: a typo fails the script here.
CREATE TEMP TABLE booking_check (ok INTEGER CHECK (ok = 1));
INSERT INTO booking_check
  SELECT NOT EXISTS (SELECT 1 FROM booking b WHERE NOT EXISTS
    (SELECT 1 FROM accounts a WHERE a.data_id = 'SMPL2023' AND a.account_key = b.code * 10000));

-- Amount set 1 of the accounts booked to, in ten-thousandths of a yen.
INSERT INTO account_amounts (data_id, seq, amount_set, slot, debit, credit)
  SELECT a.data_id, a.seq, 1, b.slot, SUM(b.debit) * 10000, SUM(b.credit) * 10000
  FROM booking b JOIN accounts a ON a.data_id = 'SMPL2023' AND a.account_key = b.code * 10000
  GROUP BY a.seq, b.slot;

-- Headings and totals carry the sums of the accounts below them, by the
-- rules of the next year.
CREATE TEMP TABLE total_rule (category INTEGER, mask INTEGER);
INSERT INTO total_rule VALUES
  (0x40880008, 0x40888000), (0x40880008, 0x40884000),  -- gross profit
  (0x40200080, 0x40800000), (0x40200080, 0x40400000),  -- income before income taxes
  (0x40200040, 0x40000000);                            -- net income
INSERT INTO total_rule
  SELECT category, category FROM accounts
  WHERE data_id = 'SMPL2023' AND kind = 2 AND category NOT IN (SELECT category FROM total_rule);
INSERT INTO account_amounts (data_id, seq, amount_set, slot, debit, credit)
  SELECT h.data_id, h.seq, 1, x.slot, SUM(x.debit), SUM(x.credit)
  FROM accounts h
  JOIN total_rule r ON r.category = h.category
  JOIN accounts i ON i.data_id = h.data_id AND i.kind = 0 AND (i.category & r.mask) = r.mask
  JOIN account_amounts x ON x.data_id = i.data_id AND x.seq = i.seq AND x.amount_set = 1
  WHERE h.data_id = 'SMPL2023' AND h.kind = 2
  GROUP BY h.seq, x.slot;

INSERT INTO account_amounts (data_id, seq, amount_set, slot, debit, credit)
  SELECT data_id, seq, 2, slot, debit, credit FROM account_amounts
  WHERE data_id = 'SMPL2023' AND amount_set = 1;

DROP TABLE booking;
DROP TABLE booking_check;
DROP TABLE total_rule;

-- Saved financial-statement settings: the general ones of the next year, no
-- notes entered.
INSERT INTO saved_statements (data_id, kind, content, result)
  SELECT 'SMPL2023', kind, content, result FROM saved_statements
  WHERE data_id = 'SMPL2024' AND kind = 0;
