#pragma once

// Keeps a column of rows in line with a list of items, so a new briefing updates the rows on
// show instead of rebuilding them: no flicker, and the hovered row and keyboard focus stay.
// A row is found again by its item's id and its place among the items that share that id;
// rows are reordered to follow the list, new items get a new row, rows of items that are
// gone leave. Tab moves through the rows in the order shown.

#include <QBoxLayout>
#include <QHash>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace pinnet {

template <typename Row> class KeyedRows
{
public:
    // `idOf(item)` gives the item's id; `make(item)` a new row, which `update(row, item)` then
    // fills like every row found again.
    template <typename Item, typename IdOf, typename Make, typename Update>
    void sync(QBoxLayout &layout, const QList<Item> &items, IdOf idOf, Make make, Update update)
    {
        std::vector<std::pair<QString, Row *>> next;
        next.reserve(items.size());
        QHash<QString, int> seen;
        for (const Item &item : items) {
            const QString id = idOf(item);
            const QString key = id + QChar(0) + QString::number(seen[id]++);
            Row *row = take(key);
            if (!row) row = make(item);
            update(row, item);
            const int index = int(next.size());
            if (layout.indexOf(row) != index) {
                layout.removeWidget(row);
                layout.insertWidget(index, row);
            }
            row->show();
            next.emplace_back(key, row);
        }
        for (auto &[key, row] : m_rows) {
            // Maybe inside its own click handler: deleted once control is back in the loop.
            layout.removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        m_rows = std::move(next);
        for (std::size_t i = 1; i < m_rows.size(); ++i)
            QWidget::setTabOrder(m_rows[i - 1].second, m_rows[i].second);
    }

    // The rows on show, in order.
    QList<Row *> rows() const
    {
        QList<Row *> out;
        for (const auto &entry : m_rows)
            out.append(entry.second);
        return out;
    }

private:
    Row *take(const QString &key)
    {
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
            if (it->first != key) continue;
            Row *row = it->second;
            m_rows.erase(it);
            return row;
        }
        return nullptr;
    }

    std::vector<std::pair<QString, Row *>> m_rows;
};

} // namespace pinnet
