#pragma once
#include "graphics/gi/QvGiConveyorNode.h"

// Splits one stream into two: each primitive goes to the target of the ordinary
// output and then, with the same arguments, to the target of the second output.
// While either branch leads nowhere the sources send straight to the other one.
class QvGiConveyorEmbranchment : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiConveyorEmbranchment);

  QvGiConveyorEmbranchment();
  static QvSmartPtr<QvGiConveyorEmbranchment> createObject();

  // Setting either target re-points the sources at the effective one.
  QvGiConveyorOutput& outputSide() override { return m_first; }
  // Its target starts at the shared empty geometry.
  QvGiConveyorOutput& secondOutputSide() { return m_second; }

  QV_CONVEYOR_GEOMETRY_OVERRIDES

protected:
  QvGiConveyorGeometry& entryGeometry() override;

private:
  class FirstOutput : public QvGiConveyorOutput
  {
  public:
    explicit FirstOutput(QvGiConveyorEmbranchment& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_stage.target(); }

  private:
    QvGiConveyorEmbranchment& m_stage;
  };
  class SecondOutput : public QvGiConveyorOutput
  {
  public:
    explicit SecondOutput(QvGiConveyorEmbranchment& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_target; }

  private:
    friend class QvGiConveyorEmbranchment;
    QvGiConveyorEmbranchment& m_stage;
    QvGiConveyorGeometry* m_target = sharedEmptyGeometry;
  };

  // Makes the call on the first target, then on the second.
  template <class Call> void both(Call call)
  {
    call(destination());
    call(*m_second.m_target);
  }

  FirstOutput m_first;
  SecondOutput m_second;
};
