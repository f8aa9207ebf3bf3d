-- The demo database: a small shop with customers, products, orders and their lines, a view, an index and a
-- trigger, so that every kind of object the program shows has an example. Built into dbdemos.db3 by the
-- sqlite3 program at build time.
PRAGMA page_size = 4096;
PRAGMA foreign_keys = ON;
BEGIN;
CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  city TEXT,
  email TEXT UNIQUE
);
CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  price NUMERIC(10, 2) NOT NULL CHECK (price >= 0),
  in_stock INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  ordered_on DATE NOT NULL,
  note TEXT
);
CREATE TABLE order_items (
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  product_id INTEGER NOT NULL REFERENCES products(id),
  quantity INTEGER NOT NULL CHECK (quantity > 0),
  PRIMARY KEY (order_id, product_id)
) WITHOUT ROWID;
CREATE INDEX orders_by_customer ON orders(customer_id);
CREATE VIEW order_totals AS
  SELECT o.id AS order_id, c.name AS customer, o.ordered_on, SUM(i.quantity * p.price) AS total
  FROM orders o
  JOIN customers c ON c.id = o.customer_id
  JOIN order_items i ON i.order_id = o.id
  JOIN products p ON p.id = i.product_id
  GROUP BY o.id;
CREATE TRIGGER order_items_take_stock AFTER INSERT ON order_items
BEGIN
  UPDATE products SET in_stock = in_stock - NEW.quantity WHERE id = NEW.product_id;
END;

INSERT INTO customers (id, name, city, email) VALUES
  (1, 'Ada Berg', 'Oslo', 'ada@example.org'),
  (2, 'Bruno Costa', 'Porto', 'bruno@example.org'),
  (3, 'Chen Wei', 'Suzhou', NULL),
  (4, 'Dalia Novak', 'Ljubljana', 'dalia@example.org');
INSERT INTO products (id, name, price, in_stock) VALUES
  (1, 'Notebook', 3.50, 120),
  (2, 'Fountain pen', 24.90, 30),
  (3, 'Ink bottle', 7.25, 45),
  (4, 'Desk lamp', 39.00, 12),
  (5, 'Paper clips (100)', 1.20, 300);
INSERT INTO orders (id, customer_id, ordered_on, note) VALUES
  (1, 1, '2024-01-15', NULL),
  (2, 2, '2024-02-03', 'Gift wrap'),
  (3, 1, '2024-03-21', NULL),
  (4, 4, '2024-04-09', 'Deliver after 5 pm');
INSERT INTO order_items (order_id, product_id, quantity) VALUES
  (1, 1, 4), (1, 5, 2),
  (2, 2, 1), (2, 3, 2),
  (3, 4, 1),
  (4, 1, 10), (4, 2, 2), (4, 3, 1);
COMMIT;
PRAGMA user_version = 1;
