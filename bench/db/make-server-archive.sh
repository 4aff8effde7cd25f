#!/usr/bin/env bash
# Builds a benchmark archive on a PostgreSQL server: make-server-archive.sh <connection> [records]
# (1,000,000 by default; 500 of them are called Zanardi, no pictures). Then:
#   QUARZO_BENCH_ARCHIVE="<connection>" build/bin/bench_db
set -euo pipefail
conn="$1"
records="${2:-1000000}"
tool="$(dirname "$0")/../../build/bin/quarzo-archive"
"$tool" create "$conn"
every=$((records / 500))
psql -q -v ON_ERROR_STOP=1 "$conn" <<SQL
ALTER TABLE "Pazienti" DISABLE TRIGGER "Pazienti_id_follows";
INSERT INTO "Pazienti" ("ID", "cognome", "Nome", "Indirizzo", "Data di nascita", "Operatore",
                        "Data RX", "Teluff", "Diario clinico")
SELECT i,
       CASE WHEN i % $every = 0 THEN 'Zanardi'
            ELSE (ARRAY['Rossi','Russo','Ferrari','Esposito','Bianchi','Romano','Colombo',
                        'Ricci','Marino','Greco','Bruno','Gallo','Conti','De Luca','Mancini',
                        'Costa','Giordano','Rizzo','Lombardi','Moretti'])[i % 20 + 1] || (i % 97) END,
       (ARRAY['Mario','Anna','Luca','Giulia','Marco','Sara','Paolo','Elena','Nicolò','Chiara'])[i % 10 + 1],
       'Via Roma ' || (i % 300) || ', tel. 02 ' || (1000000 + i),
       date '1940-01-01' + (i % 20000),
       'Dr. Verdi',
       date '2026-01-01' + (i % 300),
       'Ultima modifica: 12/03/2026 10:15:00',
       'Controllo periodico, nessuna carie. Paziente ' || i || '.'
FROM generate_series(2, $records) AS i;
ALTER TABLE "Pazienti" ENABLE TRIGGER "Pazienti_id_follows";
SELECT setval(pg_get_serial_sequence('"Pazienti"', 'ID'), $records);
VACUUM ANALYZE "Pazienti";
SQL
