#pragma once
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiLightTraits.h"
#include "graphics/gs/QvGsEntityNode.h"

#include <cstdint>
#include <variant>

// Drawable kinds 1 to 3 are lights: distant, point and spot.
inline bool isLightKind(std::uint32_t kind)
{
  return kind >= kGiDistantLight && kind <= kGiSpotLight;
}

// A light drawn among a container's children: a copy of the light's traits, and the
// transform under which the container found it. It records no geometry.
class QvGsLightNode : public QvGsEntityNode
{
  QV_DECLARE_MEMBERS(QvGsLightNode);

  using LightData = std::variant<std::monostate, QvGiDistantLightTraitsData, QvGiPointLightTraitsData,
                                 QvGiSpotLightTraitsData>;

  // Reads the light's traits.
  QvGsLightNode(QvGsBaseModel& model, const QvGiDrawable* drawable);
  ~QvGsLightNode() override;

  // Lets the light fill traits of its kind and keeps a copy. A kind outside 1 to 3, or
  // a light that does not open, throws eInvalidInput; traits classes that are not
  // registered throw eNotInitializedYet.
  void readLightTraits();
  // Reads the traits again at once, whatever is asked.
  void invalidate(QvGsContainerNode* container, const QvGsBaseVectorizeView* view, std::uint32_t mask) override;
  // Reads the traits when they are missing; nothing is recorded.
  void update(QvGsBaseVectorizeView& view, QvGsContainerNode* container) override;

  const LightData& lightData() const { return m_data; }
  // The kind read last, 0 while none is.
  std::int32_t lightKind() const;
  bool isOn() const;
  // The light as the view sees it: its traits with position, target or direction
  // taken through the node's transform.
  LightData transformedLight() const;
  const QvGeMatrix4x4& transform() const { return m_transform; }
  void setTransform(const QvGeMatrix4x4& transform) { m_transform = transform; }

private:
  friend class QvGsContainerNode;

  QvGeMatrix4x4 m_transform;
  LightData m_data;
  // The container whose light list holds this node, so that neither outlives the
  // other's pointer.
  QvGsContainerNode* m_lightOwner = nullptr;
};
