/*
 * Converts between UTF-8 and Qt's UTF-16, with explicit lengths so that zero characters inside the
 * text survive.
 */
#include "win/text.h"

namespace win {

QString widen(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string narrow(const QString& text) {
  QString whole = text;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    const QChar c = whole.at(i);
    if (c.isHighSurrogate() && i + 1 < whole.size() && whole.at(i + 1).isLowSurrogate()) {
      // Steps over the low half of a valid pair, which would otherwise count as lone.
      ++i;
    } else if (c.isSurrogate()) {
      whole[i] = QChar::ReplacementCharacter;
    }
  }
  const QByteArray bytes = whole.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace win
