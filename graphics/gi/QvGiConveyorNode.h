#pragma once
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxClass.h"

#include <cstdint>

class QvGiContext;
class QvGiDrawable;
class QvGiPathNode;
class QvGiSubEntityTraits;
class QvGiViewport;
class QvGsView;
struct SubEntityTraitsRecord;

// Where a stage sends its geometry.
class QvGiConveyorOutput
{
public:
  virtual ~QvGiConveyorOutput() = default;
  virtual void setTarget(QvGiConveyorGeometry& geometry) = 0;
  virtual QvGiConveyorGeometry* target() const = 0;
};

// Where a stage takes geometry from: attaching a source points it at the stage.
class QvGiConveyorInput
{
public:
  virtual ~QvGiConveyorInput() = default;
  virtual void attachSource(QvGiConveyorOutput& source) = 0;
  // Removes the first source with that address; an unknown source is ignored.
  virtual void detachSource(QvGiConveyorOutput& source) = 0;
};

// The outputs attached to an input, by address and in attachment order.
class QvGiConveyorSources
{
public:
  void attach(QvGiConveyorOutput& source, QvGiConveyorGeometry& target);
  void detach(QvGiConveyorOutput& source);
  // Points every source at the target, in attachment order.
  void retarget(QvGiConveyorGeometry& target) const;
  std::uint32_t count() const { return m_sources.length(); }
  QvGiConveyorOutput* at(std::uint32_t index) const { return m_sources[index]; }

private:
  QvArray<QvGiConveyorOutput*> m_sources;
};

// A stage of the conveyor: one object that is a node, an input, an output and a
// geometry.
class QvGiConveyorNode : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvGiConveyorNode);

  virtual QvGiConveyorInput& inputSide() = 0;
  virtual QvGiConveyorOutput& outputSide() = 0;
};

// The wiring every stage shares: a node whose input points its sources at the
// stage's geometry, or, while the stage is transparent, straight at its target, so
// a transparent stage costs nothing per primitive.
class QvGiConveyorNodeImpl : public QvGiConveyorNode
{
public:
  QvGiConveyorNodeImpl();
  QvGiConveyorNodeImpl(const QvGiConveyorNodeImpl&) = delete;
  QvGiConveyorNodeImpl& operator=(const QvGiConveyorNodeImpl&) = delete;

  QvGiConveyorInput& inputSide() override { return m_input; }
  QvGiConveyorOutput& outputSide() override { return m_output; }
  // Null until the owner sets one.
  QvGiConveyorGeometry* target() const { return m_target; }
  const QvGiConveyorSources& sources() const { return m_sources; }

protected:
  // The geometry sources send to while the stage is not transparent.
  virtual QvGiConveyorGeometry& stageGeometry() = 0;
  // Whether sources send past this stage straight to its target.
  virtual bool isTransparent() const { return false; }
  // The geometry sources send to; call updateSources when the answer changes.
  virtual QvGiConveyorGeometry& entryGeometry();
  void updateSources() { m_sources.retarget(entryGeometry()); }
  // The target, or the empty geometry while none is set.
  QvGiConveyorGeometry& destination() const { return m_target ? *m_target : *sharedEmptyGeometry; }

private:
  class Input : public QvGiConveyorInput
  {
  public:
    explicit Input(QvGiConveyorNodeImpl& stage)
        : m_stage(stage)
    {
    }
    void attachSource(QvGiConveyorOutput& source) override;
    void detachSource(QvGiConveyorOutput& source) override;

  private:
    QvGiConveyorNodeImpl& m_stage;
  };
  class Output : public QvGiConveyorOutput
  {
  public:
    explicit Output(QvGiConveyorNodeImpl& stage)
        : m_stage(stage)
    {
    }
    void setTarget(QvGiConveyorGeometry& geometry) override;
    QvGiConveyorGeometry* target() const override { return m_stage.m_target; }

  private:
    QvGiConveyorNodeImpl& m_stage;
  };

  Input m_input;
  Output m_output;
  QvGiConveyorSources m_sources;
  QvGiConveyorGeometry* m_target = nullptr;
};

// The base of concrete stages: each primitive passes on to the target unchanged
// unless the stage overrides it.
class QvGiConveyorStage : public QvGiConveyorNodeImpl, public QvGiConveyorGeometry
{
public:
  QV_CONVEYOR_GEOMETRY_OVERRIDES

protected:
  QvGiConveyorGeometry& stageGeometry() override { return *this; }
};

// A junction without geometry: whatever is attached sends straight to the
// connector's target, and re-targeting the connector re-targets all of them.
class QvGiConveyorConnector : public QvGiConveyorInput, public QvGiConveyorOutput
{
public:
  void attachSource(QvGiConveyorOutput& source) override { m_sources.attach(source, *m_target); }
  void detachSource(QvGiConveyorOutput& source) override { m_sources.detach(source); }
  void setTarget(QvGiConveyorGeometry& geometry) override;
  QvGiConveyorGeometry* target() const override { return m_target; }
  const QvGiConveyorSources& sources() const { return m_sources; }

private:
  QvGiConveyorSources m_sources;
  QvGiConveyorGeometry* m_target = sharedEmptyGeometry;
};

// The output its owner sends primitives through into the stage it is attached
// to.
class QvGiConveyorEntryPoint : public QvGiConveyorOutput
{
public:
  void setTarget(QvGiConveyorGeometry& geometry) override { m_target = &geometry; }
  QvGiConveyorGeometry* target() const override { return m_target; }
  QvGiConveyorGeometry& geometry() const { return *m_target; }

private:
  QvGiConveyorGeometry* m_target = sharedEmptyGeometry;
};

// What a stage may ask of the vectorizer that feeds it.
class QvGiConveyorContext
{
public:
  virtual ~QvGiConveyorContext() = default;
  virtual QvGiContext* drawContext() const = 0;
  virtual QvGiSubEntityTraits& traitsInterface() const = 0;
  // The resolved traits of the geometry that follows.
  virtual const SubEntityTraitsRecord& currentEffectiveTraits() const = 0;
  virtual const QvGiPathNode* currentDrawableDesc() const = 0;
  virtual const QvGiDrawable* drawableInProgress() const = 0;
  virtual QvGiViewport* viewportInterface() const = 0;
  virtual QvGsView* owningView() const = 0;
  // Called before each primitive leaves the vectorizer.
  virtual void applyEffectiveTraits() = 0;
  virtual bool abortRequested() const = 0;
};

// The tessellation tolerance a stage may use where it replaces a curve by
// segments.
class QvGiDeviation
{
public:
  virtual ~QvGiDeviation() = default;
  // The largest chord deviation for the kind of curve at the point.
  virtual double deviationFor(std::int32_t kind, const QvGePoint3d& point) const = 0;
};
