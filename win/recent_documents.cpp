#include "win/recent_documents.h"

#include "model/file_io.h"
#include "win/text.h"
#include "win/updates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>

#include <sys/stat.h>

namespace win {

namespace {

const char* const bookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
const char* const mimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";
const char* const applicationName = "Norvale";

// The shell's single quotes; a quote inside ends them, is escaped and
// reopens them.
QString shellQuote(const QString& text) { return "'" + QString(text).replace("'", "'\\''") + "'"; }

// What one use of the file writes into the list.
struct Use {
  QString href;
  QString now;
  QString exec;
};

void writeApplication(QXmlStreamWriter& out, const Use& use, int count) {
  out.writeEmptyElement(bookmarkNamespace, "application");
  out.writeAttribute("name", applicationName);
  out.writeAttribute("exec", use.exec);
  out.writeAttribute("modified", use.now);
  out.writeAttribute("count", QString::number(count));
}

void writeApplications(QXmlStreamWriter& out, const Use& use) {
  out.writeStartElement(bookmarkNamespace, "applications");
  writeApplication(out, use, 1);
  out.writeEndElement();
}

void writeMetadata(QXmlStreamWriter& out, const Use& use) {
  out.writeStartElement("metadata");
  out.writeAttribute("owner", "http://freedesktop.org");
  out.writeEmptyElement(mimeNamespace, "mime-type");
  out.writeAttribute("type", kModelMimeType);
  writeApplications(out, use);
  out.writeEndElement();
}

void writeInfo(QXmlStreamWriter& out, const Use& use) {
  out.writeStartElement("info");
  writeMetadata(out, use);
  out.writeEndElement();
}

void writeBookmark(QXmlStreamWriter& out, const Use& use) {
  out.writeStartElement("bookmark");
  out.writeAttribute("href", use.href);
  out.writeAttribute("added", use.now);
  out.writeAttribute("modified", use.now);
  out.writeAttribute("visited", use.now);
  writeInfo(out, use);
  out.writeEndElement();
}

// The start tag of the file's existing bookmark, with its times of change
// and of use set to now.
void writeUsedBookmarkStart(QXmlStreamReader& in, QXmlStreamWriter& out, const QString& now) {
  out.writeStartElement(in.namespaceUri().toString(), in.name().toString());
  for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations())
    out.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
  QXmlStreamAttributes attributes = in.attributes();
  for (const char* stamp : {"modified", "visited"}) {
    auto found = std::find_if(attributes.begin(), attributes.end(),
                              [stamp](const QXmlStreamAttribute& a) { return a.qualifiedName() == QLatin1String(stamp); });
    if (found != attributes.end()) attributes.erase(found);
    attributes.append(stamp, now);
  }
  out.writeAttributes(attributes);
}

// Where the copy stands inside the file's existing bookmark: the levels
// from the bookmark down to Norvale's record, by element depth.
enum Depth { kRoot = 1, kBookmark = 2, kInfo = 3, kMetadata = 4, kApplications = 5, kApplication = 6 };

// Copies `old` into `out` with the use of `use.href` recorded. False when
// `old` is not a well-formed list.
bool rewriteList(const QByteArray& old, const Use& use, QXmlStreamWriter& out) {
  QXmlStreamReader in(old);
  int depth = 0;
  // Inside the file's bookmark, the deepest level of the path to Norvale's
  // record reached so far; 0 outside it.
  int reached = 0;
  bool found = false;
  bool recorded = false;
  while (!in.atEnd()) {
    in.readNext();
    if (in.isStartElement()) {
      ++depth;
      const auto name = in.name();
      const bool bookmarkNs = in.namespaceUri() == QLatin1String(bookmarkNamespace);
      if (depth == kBookmark && name == QLatin1String("bookmark") && in.attributes().value("href") == use.href &&
          !found) {
        found = true;
        reached = kBookmark;
        writeUsedBookmarkStart(in, out, use.now);
        continue;
      }
      if (reached == depth - 1 && !recorded) {
        if ((depth == kInfo && name == QLatin1String("info")) ||
            (depth == kMetadata && name == QLatin1String("metadata") &&
             in.attributes().value("owner") == QLatin1String("http://freedesktop.org")) ||
            (depth == kApplications && bookmarkNs && name == QLatin1String("applications")))
          reached = depth;
        if (depth == kApplication && bookmarkNs && name == QLatin1String("application") &&
            in.attributes().value("name") == QLatin1String(applicationName)) {
          writeApplication(out, use, in.attributes().value("count").toInt() + 1);
          recorded = true;
          in.skipCurrentElement();
          --depth;
          continue;
        }
      }
    } else if (in.isEndElement()) {
      // The levels Norvale's record would sit in that the entry lacks.
      if (reached == depth && !recorded) {
        if (depth == kApplications) writeApplication(out, use, 1);
        if (depth == kMetadata) writeApplications(out, use);
        if (depth == kInfo) writeMetadata(out, use);
        if (depth == kBookmark) writeInfo(out, use);
        recorded = true;
      }
      if (reached == depth) reached = depth == kBookmark ? 0 : depth - 1;
      if (depth == kRoot && !found) writeBookmark(out, use);
      --depth;
    }
    if (in.tokenType() != QXmlStreamReader::Invalid) out.writeCurrentToken(in);
  }
  return !in.hasError();
}

QString programFile() {
  return updateHost.programPath.empty() ? QCoreApplication::applicationFilePath()
                                        : widen(updateHost.programPath);
}

}  // namespace

QString recentExec(const QString& program) {
  static const QRegularExpression plain("^[A-Za-z0-9_./+-]+$");
  const QString command = plain.match(program).hasMatch() ? program : shellQuote(program);
  return shellQuote(command + " %f");
}

void addRecentDocument(const QString& path) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty()) return;
  const std::string listPath = narrow(QDir(folder).filePath("recently-used.xbel"));
  // The list is the desktop's, not the document's: when it cannot be
  // recorded in, even for want of memory, it stays as it was and the open
  // that called stands.
  try {
    const Use use{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded),
                  QDateTime::currentDateTimeUtc().toString(Qt::ISODate), recentExec(programFile())};
    // A list that cannot be read is left alone; only a missing one (or one
    // behind a link to a name not made yet) is started afresh. A list turned
    // off by a link to /dev/null, or anything else that is not a file, is
    // refused by the read.
    std::string old;
    if (!nv::readFile(listPath, old)) {
      struct stat info;
      if (::stat(listPath.c_str(), &info) == 0 || errno != ENOENT) return;
    }
    if (old.empty()) {
      old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xbel version=\"1.0\" xmlns:bookmark=\"" + std::string(bookmarkNamespace) +
            "\" xmlns:mime=\"" + mimeNamespace + "\">\n</xbel>\n";
    }
    QByteArray text;
    QXmlStreamWriter out(&text);
    if (!rewriteList(QByteArray::fromStdString(old), use, out)) return;
    QDir().mkpath(folder);
    // The list tells what the user worked on: a new one is private, as the
    // desktop keeps it, and the atomic write keeps the mode of the one it
    // replaces. Through a link, the linked file is the one written.
    nv::writeFileAtomic(listPath, text.toStdString(), nv::NewFile::Private);
  } catch (const std::exception&) {
  }
}

}  // namespace win
