// The SQL input: a schema script of tables, views, queries with joins and
// aggregates, strings with doubled quotes, numbers, comments and variables.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kSqlTemplate = R"sql(-- Schema part {N}: customers and their orders
/* The order table keeps one row per order;
   amounts are in cents. */
CREATE TABLE orders_{N} (
    id INTEGER NOT NULL PRIMARY KEY,
    customer_id INTEGER NOT NULL REFERENCES customers (id),
    created DATETIME DEFAULT GETDATE(),
    state VARCHAR(20) DEFAULT 'new',
    amount NUMERIC(12, 2) CHECK (amount >= 0.0)
);

CREATE VIEW big_orders_{N} AS
SELECT c.name, o.id, o.amount * 1.19 AS gross
  FROM customers c
  JOIN orders_{N} o ON o.customer_id = c.id
 WHERE o.amount > 1e3 AND o.state <> 'it''s void'
 ORDER BY o.amount DESC;

SELECT COUNT(*), SUM(amount), MAX(created)
  FROM orders_{N}
 WHERE customer_id IN (SELECT id FROM customers WHERE name LIKE "A%")
 GROUP BY state
HAVING COUNT(*) > 10;

UPDATE orders_{N} SET state = 'done' WHERE id = @id AND created < '2024-01-01';
DELETE FROM orders_{N} WHERE state = 'void';  -- clean up

)sql";

const TBenchInputRegistrar kSqlInput("SQL", kSqlTemplate);

}  // namespace
}  // namespace vor::bench
