#include "win/recent_documents.h"

#include "model/file_io.h"
#include "win/text.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace win {

namespace {

const char* const bookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
const char* const mimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";

void writeBookmark(QXmlStreamWriter& out, const QString& href) {
  const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  out.writeStartElement("bookmark");
  out.writeAttribute("href", href);
  out.writeAttribute("added", now);
  out.writeAttribute("modified", now);
  out.writeAttribute("visited", now);
  out.writeStartElement("info");
  out.writeStartElement("metadata");
  out.writeAttribute("owner", "http://freedesktop.org");
  out.writeEmptyElement(mimeNamespace, "mime-type");
  out.writeAttribute("type", "application/octet-stream");
  out.writeStartElement(bookmarkNamespace, "applications");
  out.writeEmptyElement(bookmarkNamespace, "application");
  out.writeAttribute("name", "Norvale");
  out.writeAttribute("exec", "'norvale %f'");
  out.writeAttribute("modified", now);
  out.writeAttribute("count", "1");
  out.writeEndElement();
  out.writeEndElement();
  out.writeEndElement();
  out.writeEndElement();
}

// Copies `old` into `out`, leaving out any bookmark of `href`, and adds a new
// one for it before the root ends. False when `old` is not a well-formed list.
bool rewriteList(const QByteArray& old, const QString& href, QXmlStreamWriter& out) {
  QXmlStreamReader in(old);
  int depth = 0;
  bool added = false;
  while (!in.atEnd()) {
    in.readNext();
    if (in.isStartElement()) {
      ++depth;
      if (depth == 2 && in.name() == QLatin1String("bookmark") &&
          in.attributes().value("href") == href) {
        in.skipCurrentElement();
        --depth;
        continue;
      }
    } else if (in.isEndElement()) {
      if (depth == 1 && !added) {
        writeBookmark(out, href);
        added = true;
      }
      --depth;
    }
    if (in.tokenType() != QXmlStreamReader::Invalid) out.writeCurrentToken(in);
  }
  return !in.hasError() && added;
}

}  // namespace

void addRecentDocument(const QString& path) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty()) return;
  const std::string listPath = narrow(QDir(folder).filePath("recently-used.xbel"));
  const QString href = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);

  std::string old;
  if (!nv::readFile(listPath, old) || old.empty()) {
    old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<xbel version=\"1.0\" xmlns:bookmark=\"" + std::string(bookmarkNamespace) +
          "\" xmlns:mime=\"" + mimeNamespace + "\">\n</xbel>\n";
  }
  QByteArray text;
  QXmlStreamWriter out(&text);
  if (!rewriteList(QByteArray::fromStdString(old), href, out)) return;
  QDir().mkpath(folder);
  nv::writeFileAtomic(listPath, text.toStdString());
}

}  // namespace win
