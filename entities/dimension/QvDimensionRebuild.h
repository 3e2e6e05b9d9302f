#pragma once
#include "runtime/QvRxClass.h"

class QvDbDatabase;
class QvDbDimension;
class QvGiWorldDraw;

// Rebuilding dimension blocks goes through the dimension class's QvDbDimensionRecomputePE
// extension. At the database module's start that extension is the loader, which on its
// first use asks for the module of the application "RecomputeDimBlock" and forwards to
// the extension that module registers; without one the loader puts in its place the
// rebuild that writes the block from the dimension's drawing from its definition points
// (drawDimensionFromDefinition), and is not tried again. With no extension at all a
// rebuild request throws QvError_NotThatKindOfClass.
class QvDbDimensionRecomputePE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbDimensionRecomputePE);

  virtual void recomputeDimBlock(QvDbDimension* dimension) = 0;
};

class QvDbDimensionRecomputePELoader : public QvDbDimensionRecomputePE
{
  QV_DECLARE_MEMBERS(QvDbDimensionRecomputePELoader);

  void recomputeDimBlock(QvDbDimension* dimension) override;

private:
  // Removes itself from the dimension class, asks for the module once and answers the
  // extension the module registered, else registers and answers the built-in rebuild.
  static QvSmartPtr<QvDbDimensionRecomputePE> resolve(QvDbDimension* dimension);
};

// The database module's start and stop of the dimension's extensions: the loader and
// the style watcher (QvDbEvalWatcherPE) on the dimension class.
void startDimensionExtensions();
void stopDimensionExtensions();

// Asks for a rebuild when the dimension is pending (always with force) and is neither
// being undone nor erased; a dimension without a live style first takes the database's
// current one and its current variables as overrides.
void recomputeDimBlockIfNeeded(QvDbDimension* dimension, bool force);
void ensureDimensionStyle(QvDbDimension* dimension);
// The database's current dimension style, and as overrides every current dimension
// variable in which the database differs from that style.
void takeCurrentDimensionStyle(QvDbDimension* dimension, QvDbDatabase* drawing);

// Draws the dimension from its definition points and effective dimension variables:
// extension and dimension lines (arcs for angles and arc lengths), the arrowheads of its
// style (the predefined closed filled arrow for none) and the measured or user text.
// What a dimension without its block shows, and what the built-in rebuild writes into
// the block.
void drawDimensionFromDefinition(const QvDbDimension* dimension, QvGiWorldDraw* worldDraw);
