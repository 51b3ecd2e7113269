/*
 * Keeps local poses and derives world poses from them on demand. Setters store a local value and
 * call MarkDirty, which flags the whole subtree; getters call UpdateWorld, which recomputes only
 * what is flagged. World-space setters first convert their input into the parent's space.
 * SetParent relinks the tree and then flags the moved subtree in the same way.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/GameObject.h"

namespace engine {

void Transform::MarkDirty() {
    // Invariant: a dirty transform's descendants are all dirty, so the walk can stop early.
    hasChanged = true;
    ++changes;
    if (dirty) {
        for (Transform* c : childList)
            if (!c->dirty) c->MarkDirty();
        return;
    }
    dirty = true;
    for (Transform* c : childList) c->MarkDirty();
}

// Brings the ancestors up to date first, recursing until it meets a clean one, then combines the
// parent's result with the local pose. Parent at (10, 0, 0) with scale 2 and no rotation, local
// position (1, 0, 0): world position (12, 0, 0).
void Transform::UpdateWorld() const {
    if (!dirty) return;
    Matrix4x4 local = Matrix4x4::TRS(localPos, localRot, localScl);
    if (parentTransform) {
        parentTransform->UpdateWorld();
        world = parentTransform->world * local;
        worldRot = parentTransform->worldRot * localRot;
        worldScale = Vector3::Scale(parentTransform->worldScale, localScl);
    } else {
        world = local;
        worldRot = localRot;
        worldScale = localScl;
    }
    dirty = false;
    inverseDirty = true;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPos = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRot = q.normalized();
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScl = s;
    MarkDirty();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return world.GetPosition();
}
Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRot;
}
// A per-axis product of the scales up the chain, so it ignores the skew that a rotated child under
// an unevenly scaled parent gets in the matrix.
Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale;
}
const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world;
}

void Transform::SetPosition(const Vector3& p) {
    localPos = parentTransform ? parentTransform->InverseTransformPoint(p) : p;
    MarkDirty();
}

void Transform::SetRotation(const Quaternion& q) {
    // Taking the parent's rotation off on the left makes parent rotation * localRot come out as q
    // again.
    localRot = (parentTransform ? Quaternion::Inverse(parentTransform->rotation()) * q : q).normalized();
    MarkDirty();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

const Matrix4x4& Transform::worldToLocalMatrix() const {
    // Must come before the test below, since a refresh of the world matrix is what flags the
    // inverse as stale.
    UpdateWorld();
    if (inverseDirty) {
        worldInverse = world.inverse();
        inverseDirty = false;
    }
    return worldInverse;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform) return;
    for (Transform* p = newParent; p; p = p->parentTransform)
        if (p == this) throw std::logic_error("SetParent would make a transform its own ancestor");
    Vector3 wp;
    Quaternion wr;
    Vector3 ws;
    // The world pose has to be read while the old parent is still linked; afterwards it would be
    // computed from the new one.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parentTransform) std::erase(parentTransform->childList, this);
    parentTransform = newParent;
    if (newParent) newParent->childList.push_back(this);
    if (worldPositionStays) {
        if (newParent) {
            localPos = newParent->InverseTransformPoint(wp);
            localRot = (Quaternion::Inverse(newParent->rotation()) * wr).normalized();
            Vector3 ps = newParent->lossyScale();
            // World scale 6 under a parent scale of 2 gives local scale 3. An axis on which the
            // parent's scale is 0 gets 0.
            auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
            localScl = Vector3(safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z));
        } else {
            localPos = wp;
            localRot = wr;
            localScl = ws;
        }
    }
    dirty = false;  // force the full walk below
    MarkDirty();
    GameObject& go = gameObject();
    if (newParent) go.persistent = false;
    go.engine->OnActiveChanged(go);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parentTransform) return 0;
    auto& s = parentTransform->childList;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parentTransform) return;
    auto& s = parentTransform->childList;
    std::erase(s, this);
    // Clamped after the removal, so index is the final position: moving A to 1 in [A, B, C] gives
    // [B, A, C].
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

// Takes the first child with a matching name at each level and never backtracks: with two children
// named A, "A/B" looks for B only under the first. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->childList)
            if (c->gameObject().name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == &other) return true;
    return false;
}

}  // namespace engine
