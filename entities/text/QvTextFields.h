#pragma once
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDxfGroup.h"
#include "entities/QvDbLoadChecks.h"
#include "objects/fields/QvDbField.h"

class QvDbDatabase;
class QvGiCommonDraw;

// The field whose text a text-like entity shows, and the composition that gives its
// contents.
inline constexpr const char16_t* kTextFieldName = u"TEXT";
inline constexpr std::int32_t kFieldTextForContents = QvDbField::kComposeValue;

// A plain text field's composed text becomes the contents; another field changes nothing.
inline void takePlainFieldText(QvDbField& field, QvString& contents)
{
  if (field.isPlainTextField())
    contents = field.composeFieldText(kFieldTextForContents);
}

// Whether the filer stores text contents in the narrow form: a file filer before AC1021.
bool writesNarrowContents(const QvDbFiler* filer);
// The contents in the narrow form: with a big font, characters outside the drawing's
// code page (DWGCODEPAGE, else the default) as the big font's escapes or Unicode ones,
// which the file filer keeps as they are; without one, the contents as they are.
QvString narrowContents(const QvString& contents, const QvString& bigFont, QvDbDatabase* database);

// The contents as the filer stores them: for a file filer before AC1021 the narrow form
// with the big font that bigFont() answers, asked only then; else as they are.
template <class BigFont>
QvString fileContentsFor(const QvDbFiler* filer, const QvString& contents, QvDbDatabase* database, BigFont bigFont)
{
  return writesNarrowContents(filer) ? narrowContents(contents, bigFont(), database) : contents;
}

// The contents of a text-like entity: a string in DWG, the group in DXF, written as
// fileContentsFor gives them.
template <class Io, class BigFont>
void narrowContentsField(Io& io, QvString& contents, QvDbDatabase* database, const QvDxfGroup& group, BigFont bigFont)
{
  const auto written = [&](const QvDbFiler* filer) { return fileContentsFor(filer, contents, database, bigFont); };
  io.dwg([&](QvDbDwgFiler* filer) { contents = filer->readString(); },
         [&](QvDbDwgFiler* filer) { filer->writeString(written(filer)); });
  io.dxf(
      group, [&](QvDbDxfFiler* filer) { contents = filer->readString(); },
      [&](QvDbDxfFiler* filer) { filer->writeString(group.code, written(filer)); });
}

// The normal of a text-like entity in the current DXF form: a vector in DWG, group 210
// in DXF (left out when it is (0, 0, 1) and omitDefault is set). What is read goes
// through the load's normal check, so that a zero normal becomes (0, 0, 1).
template <class Io>
void checkedNormalField(Io& io, QvDbEntityImpl& entity, QvGeVector3d& normal, bool omitDefault)
{
  const auto checked = [&](const QvGeVector3d& read) {
    normal = QvDbEntityImpl::auditNormalVector(read, loadAuditOf(&entity), entity.objectId());
  };
  io.dwg([&](QvDbDwgFiler* filer) { checked(filer->readVector3d()); },
         [&](QvDbDwgFiler* filer) { filer->writeVector3d(normal); });
  io.dxf(
      QvDxfGroup(210).currentOnly(), [&](QvDbDxfFiler* filer) { checked(filer->readVector3d()); },
      [&](QvDbDxfFiler* filer) {
        if (omitDefault)
          filer->writeVector3dIfNotDefault(210, normal, QvGeVector3d::zAxisVector, 16);
        else
          filer->writeVector3d(210, normal);
      });
}

// Whether field text shows on grey boxes: the drawing's host has FIELDDISPLAY on.
bool showsFieldBoxes(const QvDbDatabase* database);
// Fills the four corners in the grey behind field text, the traits' colour and fill kept.
void drawFieldBox(QvGiCommonDraw& draw, const QvGePoint3d* corners);
