#pragma once
#include "database/core/QvDbDxfFiler.h"

#include <string>
#include <string_view>

class QvStreamBuf;

// What the text and binary DXF file filers share: the controller whose stream, database
// and version they use (not counted: the controller outlives its filer), the resolution
// of the references they read and the list of owned objects they write.
class QvDbCommonDxfFilerImpl : public QvDbDxfFiler
{
public:
  int filerKind() const override { return kFileFiler; }
  void setController(QvDbFilerController* controller) override { m_controller = controller; }
  QvDbFilerController* controller() const override { return m_controller; }
  std::int32_t tell() const override;
  // A record that other writers left without subclass markers, its groups starting at
  // the position (-1: none): each section that asks for its marker reads the record's
  // groups from there, taking those of its codes wherever they stand, and markers that
  // stand in it end no section.
  void setMarkerlessRecord(std::int32_t groupsStart) { m_markerlessStart = groupsStart; }
  std::int32_t markerlessRecord() const { return m_markerlessStart; }
  bool atMissingMarker() override;
  // Where a group that starts at the offset lies, as errors name it: "line N" (its code
  // line) in a text file, "offset N" in a binary one.
  virtual QvString placeOf(std::int32_t groupStart) const = 0;
  // The place of the group read last.
  virtual QvString lastGroupPlace() const = 0;

protected:
  // Whether the code ends the fields of a section: 0, 1001 and, outside a marker-less
  // record, 100.
  bool endsFields(int code) const { return code == 0 || code == 1001 || (code == 100 && m_markerlessStart < 0); }
  // The controller's stream; 4 without one.
  QvStreamBuf* stream() const;
  // The string of plain text bytes (isPlainDxfText). Short texts that come again and again (record and
  // layer names) share the string made the last time.
  QvString plainTextString(std::string_view bytes);
  static bool plainTextEquals(std::string_view bytes, const QvString& text);
  // Strings of versions above AC1018 are UTF-8.
  bool usesUtf8() const { return dwgVersion() > kDwgR2004; }
  // The drawing code page of the filer's database; ANSI 1252 without one.
  int drawingCodePage() const;
  // The text's bytes in the code page, as the reader decodes them.
  static std::string textInCodePage(const QvString& text, int codePage);
  // Handle 0 gives the null id; any other the id of the handle in the filer's database,
  // made when absent (65 without a database). An owner reference (soft or hard) makes
  // the object the controller reads its owner and loads a waiting object now.
  QvDbObjectId resolveReference(QvDbHandleValue handle, int code) const;
  // A soft- or hard-owned object written by reference joins the list of a DXF writer
  // controller.
  void noteReferenceWritten(int code, const QvDbObjectId& id) const;

private:
  struct SharedText
  {
    std::string bytes;
    QvString text;
  };
  static constexpr std::size_t kSharedTexts = 16;
  static constexpr std::size_t kSharedTextLength = 15;

  QvDbFilerController* m_controller = nullptr;
  std::int32_t m_markerlessStart = -1;
  SharedText m_sharedTexts[kSharedTexts];
};
