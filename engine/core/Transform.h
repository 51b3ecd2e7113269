/*
 * The local position, rotation and scale are the source of truth; the world matrix, its inverse,
 * and the world rotation and scale are caches rebuilt when read. Code that changes a local value
 * or the parent link must therefore call MarkDirty, or this transform and its descendants keep
 * serving old world values. Euler angle, direction and movement helpers are thin layers over the
 * same setters and getters.
 */
#pragma once
// Position, rotation and scale of a game object, relative to its parent.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Transform final : public Component {
public:
    Transform() = default;

    Vector3 localPosition() const { return localPos; }
    Quaternion localRotation() const { return localRot; }
    Vector3 localScale() const { return localScl; }
    Vector3 localEulerAngles() const { return localRot.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    // The reference points into the cache, so its contents change at the next refresh; copy the
    // matrix to keep a pose.
    const Matrix4x4& localToWorldMatrix() const;
    const Matrix4x4& worldToLocalMatrix() const;

    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    // Uses the rotation alone, so neither position nor scale affects the result.
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }

    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }
    // Multiplying on the right turns the object about its own axes rather than its parent's.
    void Rotate(const Vector3& eulerDegrees) { SetLocalRotation(localRot * Quaternion::Euler(eulerDegrees)); }
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    Transform* parent() const { return parentTransform; }
    // Keeps the world pose by default, like re-parenting in an editor.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();

    int childCount() const { return static_cast<int>(childList.size()); }
    // Throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is caught
    // as well.
    Transform* GetChild(int index) const { return childList.at(static_cast<size_t>(index)); }
    const std::vector<Transform*>& children() const { return childList; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(childCount()); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Looks a descendant up by a '/'-separated path of names.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

    // Set whenever the world pose of this transform changes; cleared by whoever reads it.
    bool hasChanged = true;
    // Bumped on every change of the world pose (own or inherited).
    uint64_t changeCount() const { return changes; }

private:
    friend class GameObject;
    friend class Engine;
    void MarkDirty();
    void UpdateWorld() const;

    Vector3 localPos = Vector3::zero();
    // The rotation setters normalise before storing, so that products down the hierarchy stay
    // rotations.
    Quaternion localRot = Quaternion::identity();
    Vector3 localScl = Vector3::one();

    // Non-owning, as are the pointers in childList. The two sides must agree: a transform with a
    // parent appears once in that parent's list.
    Transform* parentTransform = nullptr;
    std::vector<Transform*> childList;

    // Covers world, worldRot and worldScale. When it is set, it is set on all descendants too, so
    // a clean transform has only clean ancestors. Mutable because const getters refresh the cache.
    mutable bool dirty = true;
    mutable Matrix4x4 world = Matrix4x4::identity();
    mutable Matrix4x4 worldInverse = Matrix4x4::identity();
    // Tracked apart from dirty, so the matrix is inverted only when someone asks for the inverse
    // after a change.
    mutable bool inverseDirty = true;
    mutable Quaternion worldRot = Quaternion::identity();
    mutable Vector3 worldScale = Vector3::one();
    uint64_t changes = 0;
};

}  // namespace engine
