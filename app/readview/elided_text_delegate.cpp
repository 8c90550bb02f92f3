/*
 * Puts the chosen elide mode into the option after the base has filled it.
 */
#include "app/readview/elided_text_delegate.h"

void ElidedTextDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = mode_;
}
