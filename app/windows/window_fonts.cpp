#include "app/windows/window_fonts.h"

#include <QFontDatabase>

QFont FormFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(kWindowFontPoints);
    return font;
}

QFont MemoFont() {
    QFont font(QStringLiteral("Arial"), kWindowFontPoints);
    font.setStyleHint(QFont::SansSerif); // picks the nearest sans-serif font where Arial is missing
    return font;
}
