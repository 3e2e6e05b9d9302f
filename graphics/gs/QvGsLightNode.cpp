#include "graphics/gs/QvGsLightNode.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/QvGsContainerNode.h"

QV_DEFINE_RTTI_MEMBERS(QvGsLightNode, QvGsEntityNode, u"QvGsLightNode")

namespace {

// The light fills traits of its kind, made through their registered class; the node
// keeps their data.
template <class Traits> QvGsLightNode::LightData readThrough(const QvGiDrawable& light)
{
  const QvSmartPtr<Traits> traits = Traits::makeThroughClass();
  if (!traits)
    throw QvError(eNotInitializedYet);
  light.setDrawableAttributes(traits.get());
  return traits->data();
}

} // namespace

QvGsLightNode::QvGsLightNode(QvGsBaseModel& model, const QvGiDrawable* drawable)
    : QvGsEntityNode(model, drawable)
{
  readLightTraits();
}

QvGsLightNode::~QvGsLightNode()
{
  if (m_lightOwner)
    m_lightOwner->removeLight(this);
}

void QvGsLightNode::readLightTraits()
{
  m_data = std::monostate();
  const QvSmartPtr<QvGiDrawable> light = underlyingDrawable();
  if (!light)
    throw QvError(eInvalidInput);
  switch (light->drawableKind()) {
  case kGiDistantLight:
    m_data = readThrough<QvGiDistantLightTraitsImpl>(*light);
    break;
  case kGiPointLight:
    m_data = readThrough<QvGiPointLightTraitsImpl>(*light);
    break;
  case kGiSpotLight:
    m_data = readThrough<QvGiSpotLightTraitsImpl>(*light);
    break;
  default:
    throw QvError(eInvalidInput);
  }
}

void QvGsLightNode::invalidate(QvGsContainerNode*, const QvGsBaseVectorizeView*, std::uint32_t)
{
  readLightTraits();
}

void QvGsLightNode::update(QvGsBaseVectorizeView&, QvGsContainerNode*)
{
  if (std::holds_alternative<std::monostate>(m_data))
    readLightTraits();
}

std::int32_t QvGsLightNode::lightKind() const
{
  return std::visit(
      [](const auto& data) -> std::int32_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(data)>, std::monostate>)
          return 0;
        else
          return data.lightType;
      },
      m_data);
}

bool QvGsLightNode::isOn() const
{
  return std::visit(
      [](const auto& data) {
        if constexpr (std::is_same_v<std::decay_t<decltype(data)>, std::monostate>)
          return false;
        else
          return data.on;
      },
      m_data);
}

QvGsLightNode::LightData QvGsLightNode::transformedLight() const
{
  LightData light = m_data;
  if (auto* distant = std::get_if<QvGiDistantLightTraitsData>(&light)) {
    distant->lightDirection.applyMatrix(m_transform);
  } else if (auto* point = std::get_if<QvGiPointLightTraitsData>(&light)) {
    point->position.applyMatrix(m_transform);
  } else if (auto* spot = std::get_if<QvGiSpotLightTraitsData>(&light)) {
    spot->position.applyMatrix(m_transform);
    spot->targetLocation.applyMatrix(m_transform);
  }
  return light;
}
