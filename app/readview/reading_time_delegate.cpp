/*
 * Shortens the time text of a cell as it is being drawn, changing only the style option, so the
 * model's own data stays whole.
 */
#include "app/readview/reading_time_delegate.h"

QString ReadingTimeDelegate::ShortText(const QString& text, const QDate& today) {
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    // Text without a space has no date to split off.
    if (space < 0) {
        return text;
    }
    const QString date = text.left(space);
    return date == today.toString(QStringLiteral("yyyy-MM-dd")) ? text.mid(space + 1) : date;
}

void ReadingTimeDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = ShortText(option->text, QDate::currentDate());
}
