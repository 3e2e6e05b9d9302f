#pragma once
#include "graphics/gi/QvGiConveyorEmbranchment.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiXform.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"

// A view that records the geometry of cached drawables, as a device's view does: with
// cached drawables its output receives world coordinates, which are recorded into
// geometry metafiles (with the traits in force) and, live or played back, taken to eye
// coordinates into the recording sink, whose extents are measured beside it.
class RecordingView : public QvGsBaseVectorizeView
{
public:
  RecordingView()
  {
    m_split.inputSide().attachSource(m_toEye.outputSide());
    m_split.outputSide().setTarget(sink);
    m_split.secondOutputSide().setTarget(drawnExtents);
    outputPort().setTarget(m_toEye);
    sink.setContext(&vectorizer());
    m_recorder.attachContext(&vectorizer());
  }

  void configureStages() override
  {
    const bool cached = cachedDrawableCount() != 0;
    setEyeToOutputMatrix(cached ? processor().eyeToWorldMatrix() : QvGeMatrix4x4());
    m_toEye.setTransform(cached ? worldToEyeMatrix() : QvGeMatrix4x4());
    QvArray<double> deviations;
    for (std::int32_t kind = 0; kind < 5; ++kind)
      deviations.append(deviationValues()[std::size_t(kind)] > 0 ? deviationValues()[std::size_t(kind)] : 0.01);
    m_recorder.setDeviationTable(deviations);
  }

  QvSmartPtr<QvRxObject> createDrawableMetafile() override { return QvGiGeometryMetafile::createObject(); }
  void beginDrawableMetafile(QvRxObject* metafile) override
  {
    auto* recording = dynamic_cast<QvGiGeometryMetafile*>(metafile);
    recording->clear();
    m_recorder.setMetafile(recording);
    outputPort().setTarget(m_recorder);
    ++recordings;
  }
  void endDrawableMetafile(QvRxObject*) override
  {
    m_recorder.setMetafile(nullptr);
    outputPort().setTarget(m_toEye);
  }
  void playDrawableMetafile(const QvRxObject* metafile) override
  {
    dynamic_cast<const QvGiGeometryMetafile&>(*metafile).play(m_toEye, &vectorizer());
  }
  void onTraitsModified() override
  {
    QvGsBaseVectorizeView::onTraitsModified();
    if (QvGiGeometryMetafile* recording = m_recorder.metafile())
      recording->addTraits(vectorizer().currentEffectiveTraits());
  }

  RecordingGeometry sink;
  // The box of what reached the sink.
  QvStaticRxObject<QvGiExtAccum> drawnExtents;
  // Recorded-geometry objects begun.
  int recordings = 0;

private:
  QvStaticRxObject<QvGiXform> m_toEye;
  QvStaticRxObject<QvGiConveyorEmbranchment> m_split;
  QvStaticRxObject<QvGiMetafiler> m_recorder;
};
