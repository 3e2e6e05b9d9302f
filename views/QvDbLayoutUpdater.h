#pragma once
#include "database/drawing/QvDbDatabaseReactor.h"

class QvDbLayout;

// The database reactor that copies the header variables a current layout lives in
// (INSBASE, EXTMIN, EXTMAX, LIMMIN, LIMMAX, LIMCHECK of the model layout; PINSBASE,
// PEXTMIN, PEXTMAX, PLIMMIN, PLIMMAX, PLIMCHECK, PSLTSCALE, PUCSNAME of the current paper
// layout) back into that layout, and applies the layout that TILEMODE makes current. One
// static object serves every database; a new drawing registers it.
class QvDbLayoutUpdater : public QvDbDatabaseReactor
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }
  int referenceCount() const override { return 1; }

  void changedINSBASE(const QvDbDatabase* database) override;
  void changedEXTMIN(const QvDbDatabase* database) override;
  void changedEXTMAX(const QvDbDatabase* database) override;
  void changedLIMMIN(const QvDbDatabase* database) override;
  void changedLIMMAX(const QvDbDatabase* database) override;
  void changedLIMCHECK(const QvDbDatabase* database) override;
  void changedPINSBASE(const QvDbDatabase* database) override;
  void changedPLIMCHECK(const QvDbDatabase* database) override;
  void changedPEXTMIN(const QvDbDatabase* database) override;
  void changedPEXTMAX(const QvDbDatabase* database) override;
  void changedPLIMMIN(const QvDbDatabase* database) override;
  void changedPLIMMAX(const QvDbDatabase* database) override;
  void changedPUCSNAME(const QvDbDatabase* database) override;
  void changedPSLTSCALE(const QvDbDatabase* database) override;
  void changedTILEMODE(const QvDbDatabase* database) override;
};

QvDbLayoutUpdater* layoutUpdaterInstance();

// The layout linked to "*Model_Space", to the paper-space record or to the block
// TILEMODE names, open for write: a block without layout fails with 14, an owner or
// layout of another class with "Not that kind of class".
QvSmartPtr<QvDbLayout> openModelLayoutForWrite(const QvDbDatabase* database);
QvSmartPtr<QvDbLayout> openPaperLayoutForWrite(const QvDbDatabase* database);
QvSmartPtr<QvDbLayout> openActiveLayoutForWrite(const QvDbDatabase* database);
// Applies a layout that became current: the model layout makes sure the viewport table
// holds an "*Active" record; a paper layout moves its settings into the header, gets the
// default page when it has no paper yet, and hands its viewports' UCS to the header.
void makeLayoutCurrentInHeader(QvDbLayout* layout);

// Whether the layout has a paper size.
bool hasPaper(const QvDbLayout* layout);
// The device, media, rotation and margins of a new paper layout: A4 (metric) or Letter.
void giveDefaultPaper(QvDbLayout* layout, bool metric);
