#include "fileio/QvDrawingFileError.h"

#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRxObject.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class QvDrawingFileErrorContext : public QvDefaultErrorContext
{
public:
  QvDrawingFileErrorContext(int code, const QvString& text, const QvString& reason)
      : QvDefaultErrorContext(code), m_text(text), m_reason(reason)
  {
  }
  QvString description() const override { return m_text; }
  const QvString& reason() const { return m_reason; }

private:
  QvString m_text;
  QvString m_reason;
};

// The year each release the loaders do not read was first saved in.
struct ReleaseYear
{
  const char* name;
  const char* year;
};

constexpr ReleaseYear kUnreadReleases[] = {
    {"AC1024", "2010"},
    {"AC1027", "2013"},
    {"AC1032", "2018"},
};

}

QvError_DrawingFile::QvError_DrawingFile(int resultCode, const QvString& text, const QvString& reason)
    : QvError(QvRxObjectImpl<QvDrawingFileErrorContext>::createObject(resultCode, text, reason).get())
{
}

QvString QvError_DrawingFile::reasonOf(const QvError& error)
{
  if (const auto* context = dynamic_cast<const QvDrawingFileErrorContext*>(error.context()))
    return context->reason();
  const QvString text = error.messageText();
  return text == errorMessageServices().messageText(error.resultCode()) ? QvString() : text;
}

bool QvError_DrawingFile::namesDamagedPart(const QvError& error)
{
  const auto* context = dynamic_cast<const QvDrawingFileErrorContext*>(error.context());
  return context && !context->reason().isEmpty();
}

QvString dwgDamageReason(const QvString& reason, std::uint64_t offset)
{
  return errorMessageServices().messageText(kDamageAtByteMessage, reason.text(),
                                            QvString::fromUtf8(std::to_string(offset)).text());
}

QvString sectionBeyondEndReason(const char* section, std::uint64_t offset)
{
  return dwgDamageReason(errorMessageServices().messageText(kSectionBeyondEndMessage, section), offset);
}

void throwDwgDamage(int reasonMessage, std::uint64_t offset, int resultCode)
{
  throwDwgDamage(dwgDamageReason(errorMessageServices().messageText(reasonMessage), offset), resultCode);
}

void throwDwgDamage(const QvString& reason, int resultCode)
{
  throw QvError_DrawingFile(resultCode, errorMessageServices().messageText(resultCode) + u": " + reason, reason);
}

QvError recoveryFailure(int resultCode, const QvString& reason)
{
  const QvDbSystemServices& messages = errorMessageServices();
  if (reason.isEmpty())
    return QvError_DrawingFile(resultCode, messages.messageText(kNotRecoveredMessage));
  return QvError_DrawingFile(resultCode, messages.messageText(kNotRecoveredBecauseMessage, reason.text()), reason);
}

bool isRefusalOfTheFile(const QvError& error)
{
  const auto* context = dynamic_cast<const QvDrawingFileErrorContext*>(error.context());
  const int code = error.resultCode();
  return (context && context->reason().isEmpty()) || code == eInvalidDwgVersion || code == ePasswordRequired ||
         code == eOutOfMemory;
}

QvError releaseNotRead(const char* release)
{
  // Damaged or foreign bytes after "AC" name no release, and are never shown as one.
  const std::string_view name(release);
  const bool named = name.size() == 6 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.';
  });
  if (!named)
    return notADrawing();
  QvString found = QvString::fromUtf8(release);
  for (const ReleaseYear& entry : kUnreadReleases) {
    if (std::strcmp(entry.name, release) == 0)
      found += QvString::fromUtf8(" (") + QvString::fromUtf8(entry.year) + u")";
  }
  return QvError_DrawingFile(eInvalidDwgVersion, errorMessageServices().messageText(kReleaseNotReadMessage, found.text()));
}

QvError notADrawing()
{
  return QvError_DrawingFile(eInvalidGroupCode, errorMessageServices().messageText(kNotADrawingMessage));
}

QvError emptyFile()
{
  return QvError_DrawingFile(eEndOfFile, errorMessageServices().messageText(kEmptyFileMessage));
}
