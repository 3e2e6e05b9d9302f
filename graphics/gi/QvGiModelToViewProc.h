#pragma once
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiOrthoClipper.h"
#include "graphics/gi/QvGiXform.h"

#include <cstdint>
#include <memory>
#include <vector>

// The head of a vectorizer's conveyor. Geometry enters in model coordinates (what
// drawables draw, under the pushed model transforms) or in eye coordinates, and
// leaves in output coordinates through one target. Pushed clip boundaries cut it on
// the way, innermost first. The processor also tells tessellating stages how fine
// to be in model and eye space.
class QvGiModelToViewProc : public QvRxObject, public QvGiConveyorOutput, public QvGiDeviation
{
  QV_DECLARE_MEMBERS(QvGiModelToViewProc);

  QvGiModelToViewProc();
  ~QvGiModelToViewProc() override;
  QvGiModelToViewProc(const QvGiModelToViewProc&) = delete;
  QvGiModelToViewProc& operator=(const QvGiModelToViewProc&) = delete;

  // Given to the clippers of boundaries pushed later.
  void setStageContext(QvGiConveyorContext* context) { m_stageContext = context; }
  QvGiConveyorInput& modelInputSide() { return m_modelXform.inputSide(); }
  QvGiConveyorInput& eyeInputSide() { return m_eyeXform.inputSide(); }
  QvGiConveyorOutput& outputSide() { return *this; }

  void setEyeToOutputMatrix(const QvGeMatrix4x4& matrix);
  const QvGeMatrix4x4& eyeToOutputMatrix() const { return m_eyeToOutput; }
  void setEyeAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                  const QvGeVector3d& zAxis);
  void setWorldToEyeMatrix(const QvGeMatrix4x4& matrix);
  const QvGeMatrix4x4& worldToEyeMatrix() const { return m_worldToEye; }
  const QvGeMatrix4x4& eyeToWorldMatrix();
  const QvGeMatrix4x4& modelToEyeMatrix() const { return m_modelToEye; }
  const QvGeMatrix4x4& eyeToModelMatrix();

  void pushModelTransform(const QvGeMatrix4x4& matrix);
  // A pop without a push does nothing.
  void popModelTransform();
  const QvGeMatrix4x4& modelToWorldMatrix() const;
  const QvGeMatrix4x4& worldToModelMatrix();

  void pushClipBoundary(const QvGiClipBoundary& boundary);
  // Throws eNotApplicable when no boundary is pushed.
  void popClipBoundary();

  // A table drops any deviation object; a deviation object keeps the tables.
  void setDeviationTable(const QvArray<double>& deviations);
  void setDeviation(const QvGiDeviation* deviation);
  // The object last given, or this processor (answering 0) when none is.
  const QvGiDeviation* currentDeviation() const { return m_currentDeviation; }
  const QvGiDeviation& modelDeviation() const { return m_modelDeviation; }
  const QvGiDeviation& eyeDeviation() const { return m_eyeDeviation; }
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override { return 0.0; }

  void setTarget(QvGiConveyorGeometry& geometry) override;
  QvGiConveyorGeometry* target() const override { return m_target; }

private:
  struct ClipStage;
  class ModelDeviation : public QvGiDeviation
  {
  public:
    explicit ModelDeviation(const QvGiModelToViewProc& processor)
        : m_processor(processor)
    {
    }
    double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override;
    const QvGiDeviation* object = nullptr;
    QvArray<double> table{0.0, 0.0, 0.0, 0.0, 0.0};

  private:
    const QvGiModelToViewProc& m_processor;
  };
  class EyeDeviation : public QvGiDeviation
  {
  public:
    explicit EyeDeviation(QvGiModelToViewProc& processor)
        : m_processor(processor)
    {
    }
    double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override;
    const QvGiDeviation* object = nullptr;
    QvArray<double> table{0.0, 0.0, 0.0, 0.0, 0.0};

  private:
    QvGiModelToViewProc& m_processor;
  };

  void rebuildTransforms();
  void viewChanged(bool wasTransformed);
  void makeEyeToWorldValid();
  const QvGeMatrix4x4* head() const;

  ModelDeviation m_modelDeviation;
  const QvGiDeviation* m_currentDeviation;
  QvArray<double> m_deviations{0.0, 0.0, 0.0, 0.0, 0.0};
  EyeDeviation m_eyeDeviation;
  QvStaticRxObject<QvGiXform> m_modelXform;
  QvStaticRxObject<QvGiXform> m_eyeXform;
  QvGeMatrix4x4 m_eyeToOutput;
  bool m_outputIsEye = true;
  QvGeMatrix4x4 m_worldToEye;
  QvGeMatrix4x4 m_eyeToWorld;
  bool m_eyeToWorldValid = true;
  QvGeMatrix4x4 m_modelToEye;
  QvGeMatrix4x4 m_eyeToModel;
  bool m_eyeToModelValid = true;
  bool m_viewTransformed = false;
  // Model to world of each pushed transform, the innermost last.
  std::vector<QvGeMatrix4x4> m_modelStack;
  QvGeMatrix4x4 m_worldToModel;
  bool m_worldToModelValid = true;
  std::unique_ptr<ClipStage> m_topClip;
  ClipStage* m_bottomClip = nullptr;
  QvGiConveyorGeometry* m_target = nullptr;
  QvGiConveyorContext* m_stageContext = nullptr;
};
