/*
 * Builds small object trees inside a World and checks three things: which objects the component
 * searches return, how transforms combine under a parent, and which requests are refused.
 * GameObject::Create is given no world, so each fixture or test constructs its World before the
 * first Create. Lookup results are flattened into strings of object names, so one comparison
 * covers both membership and order. Refused requests are checked twice: the old state must
 * survive, and the logger must have captured one message per refusal.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/epsilon.hpp>

#include "engine/log/Logger.h"
#include "engine/scene/World.h"

namespace {

using engine::Behaviour;
using engine::GameObject;
using engine::Transform;
using engine::World;

// The tolerance is absolute and applies to each component separately, so one axis that is off
// fails the whole comparison.
bool Near(const glm::vec3& a, const glm::vec3& b, float epsilon = 1e-4f) {
    return glm::all(glm::epsilonEqual(a, b, epsilon));
}

// Rotations equal up to sign.
bool Near(const glm::quat& a, const glm::quat& b, float epsilon = 1e-4f) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and q and
    // -q are the same rotation, so both 1 and -1 count as equal. The default of 1e-4 accepts
    // differences up to about 1.6 degrees; two rotations 90 degrees apart give about 0.707 and
    // fail.
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < epsilon;
}

// The component types carry no data, because the searches tell them apart by type alone.
struct Marker : Behaviour {};
struct Other : Behaviour {};

// root(Marker)
//   hidden (inactive, Marker)
//     deep (Marker, Other)
//   shown (Other)
//     leaf (Marker)
class LookupTest : public ::testing::Test {
protected:
    // Members initialise in declaration order. The world has to exist before Make runs, and each
    // parent has to be declared above the children that name it.
    World world;
    GameObject* root = Make("root", nullptr);
    GameObject* hidden = Make("hidden", root);
    GameObject* deep = Make("deep", hidden);
    GameObject* shown = Make("shown", root);
    GameObject* leaf = Make("leaf", shown);

    // deep is never switched off itself. It counts as inactive only because hidden, its parent, is
    // deactivated in the last step.
    void SetUp() override {
        root->AddComponent<Marker>();
        hidden->AddComponent<Marker>();
        deep->AddComponent<Marker>();
        deep->AddComponent<Other>();
        shown->AddComponent<Other>();
        leaf->AddComponent<Marker>();
        hidden->SetActive(false);
    }

    // A null parent leaves the new object as a scene root.
    static GameObject* Make(const char* name, GameObject* parent) {
        GameObject* object = GameObject::Create(name);
        if (parent) {
            object->GetTransform().SetParent(&parent->GetTransform());
        }
        return object;
    }

    // Joins the names in result order, for example "root leaf". An empty result gives an empty
    // string.
    template <class T>
    static std::string Names(const std::vector<T*>& found) {
        std::string out;
        for (const T* component : found) {
            out += (out.empty() ? "" : " ") + component->Name();
        }
        return out;
    }
    // Turns a miss into "none", a name no object in the tree has, so hits and misses can be
    // compared the same way.
    template <class T>
    static std::string NameOf(const T* component) {
        return component ? component->Name() : "none";
    }
};

TEST_F(LookupTest, ChildrenSearchIsDepthFirstAndSkipsInactiveUnlessAsked) {
    EXPECT_EQ(NameOf(root->GetComponentInChildren<Other>()), "shown");
    // With inactive objects included, the walk enters hidden's subtree before it reaches shown, so
    // deep is met first.
    EXPECT_EQ(NameOf(root->GetComponentInChildren<Other>(true)), "deep");
    EXPECT_EQ(Names(root->GetComponentsInChildren<Marker>()), "root leaf");
    EXPECT_EQ(Names(root->GetComponentsInChildren<Marker>(true)), "root hidden deep leaf");
    // The starting object is filtered as well: hidden has a Marker but is inactive, so even its
    // own component is not reported.
    EXPECT_EQ(NameOf(hidden->GetComponentInChildren<Marker>()), "none");
    // The object itself comes first.
    EXPECT_EQ(NameOf(shown->GetComponentInChildren<Behaviour>()), "shown");
}

TEST_F(LookupTest, ParentSearchStartsAtTheObjectItself) {
    EXPECT_EQ(NameOf(leaf->GetComponentInParent<Marker>()), "leaf");
    EXPECT_EQ(NameOf(leaf->GetComponentInParent<Other>()), "shown");
    // deep has an Other, yet it is inactive through its parent and is passed over; no active
    // ancestor has one.
    EXPECT_EQ(NameOf(deep->GetComponentInParent<Other>()), "none");
    EXPECT_EQ(NameOf(deep->GetComponentInParent<Other>(true)), "deep");
    EXPECT_EQ(NameOf(deep->GetComponentInParent<Marker>(true)), "deep");
    // GetComponent looks at the one object and ignores whether it is active.
    EXPECT_EQ(NameOf(deep->GetComponent<Other>()), "deep");
    // deep also has a transform, which is not a Behaviour and so is not counted.
    EXPECT_EQ(deep->GetComponents<Behaviour>().size(), 2u);
}

TEST_F(LookupTest, FindObjectOfTypeLooksAtActiveObjectsUnlessAsked) {
    EXPECT_EQ(NameOf(engine::Object::FindObjectOfType<Other>()), "shown");
    EXPECT_EQ(NameOf(engine::Object::FindObjectOfType<Other>(true)), "deep");
    EXPECT_EQ(Names(engine::Object::FindObjectsOfType<Marker>()), "root leaf");
    EXPECT_EQ(NameOf(GameObject::Find("leaf")), "leaf");
    // Find by name skips inactive objects, just as the type searches do by default.
    EXPECT_EQ(GameObject::Find("deep"), nullptr);
}

TEST(TransformTest, SetParentKeepsWorldOrLocalPose) {
    World world;
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    parent->GetTransform().SetRotation(engine::EulerToQuat({0.0f, 90.0f, 0.0f}));
    parent->GetTransform().SetLocalScale(glm::vec3(2.0f));

    Transform& kept = GameObject::Create("kept")->GetTransform();
    kept.SetPosition({1.0f, 2.0f, 3.0f});
    // Keeping the world pose means solving for new local values: the offset (-9,2,3) is turned
    // back by 90 degrees and halved to (-1.5,1,-4.5), and the local scale becomes 0.5 to cancel
    // the parent's 2.
    kept.SetParent(&parent->GetTransform(), true);
    EXPECT_TRUE(Near(kept.Position(), {1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(Near(kept.LossyScale(), glm::vec3(1.0f)));
    // This glm constructor takes w first, so the value is the identity rotation.
    EXPECT_TRUE(Near(kept.Rotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));

    Transform& local = GameObject::Create("local")->GetTransform();
    local.SetPosition({1.0f, 0.0f, 0.0f});
    local.SetParent(&parent->GetTransform(), false);
    EXPECT_TRUE(Near(local.LocalPosition(), {1.0f, 0.0f, 0.0f}));
    // (1,0,0) turned 90 degrees about y is (0,0,-1), doubled, moved by the parent.
    EXPECT_TRUE(Near(local.Position(), {10.0f, 0.0f, -2.0f}));
    EXPECT_TRUE(Near(local.Forward(), {1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(Near(local.Right(), {0.0f, 0.0f, -1.0f}));

    // Points round-trip through the chain; moving the parent moves the child.
    const glm::vec3 point{0.5f, -1.0f, 4.0f};
    EXPECT_TRUE(Near(local.InverseTransformPoint(local.TransformPoint(point)), point));
    parent->GetTransform().SetPosition({0.0f, 5.0f, 0.0f});
    // Only the parent's position changed, so the child's turned and doubled offset of (0,0,-2) is
    // added to the new one.
    EXPECT_TRUE(Near(local.Position(), {0.0f, 5.0f, -2.0f}));
}

TEST(TransformTest, EulerAnglesRoundTrip) {
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {0, 270, 0}, {350, 10, 180}, {89, 0, 0}, {0, 0, 359}};
    for (const glm::vec3& degrees : cases) {
        const glm::quat q = engine::EulerToQuat(degrees);
        const glm::vec3 back = engine::QuatToEuler(q);
        // The rotations are compared, not the angles, because different angle triples can describe
        // the same rotation. The looser 1e-3 allows about 5 degrees.
        EXPECT_TRUE(Near(engine::EulerToQuat(back), q, 1e-3f))
            << degrees.x << "," << degrees.y << "," << degrees.z << " read back as " << back.x << ","
            << back.y << "," << back.z;
    }
    // Pitch is applied before yaw: pitching 90 points forward straight down, and yaw leaves that alone.
    EXPECT_TRUE(Near(engine::EulerToQuat({90.0f, 90.0f, 0.0f}) * glm::vec3(0, 0, 1), {0.0f, -1.0f, 0.0f}));
    // The angle is read back as 270, not as the -90 that went in.
    EXPECT_TRUE(Near(engine::QuatToEuler(engine::EulerToQuat({0.0f, -90.0f, 0.0f})), {0.0f, 270.0f, 0.0f}));
}

TEST(TransformTest, SiblingOrderAndCycles) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    Transform& parent = GameObject::Create("p")->GetTransform();
    std::vector<Transform*> kids;
    for (const char* name : {"a", "b", "c"}) {
        kids.push_back(&GameObject::Create(name)->GetTransform());
        kids.back()->SetParent(&parent);
    }
    kids[2]->SetAsFirstSibling();
    // Moving c to the front turned "abc" into "cab", so a already has index 1 and this call keeps
    // the order.
    kids[0]->SetSiblingIndex(1);
    EXPECT_EQ(parent.GetChild(0)->Name() + parent.GetChild(1)->Name() + parent.GetChild(2)->Name(), "cab");
    EXPECT_EQ(kids[1]->GetSiblingIndex(), 2);
    EXPECT_EQ(parent.GetChild(3), nullptr);

    GameObject::Create("x")->GetTransform().SetParent(kids[1]);
    // Find follows a path separated by slashes, starting from the children of the transform it is
    // called on.
    EXPECT_EQ(parent.Find("b/x"), kids[1]->GetChild(0));
    EXPECT_EQ(parent.Find("b/y"), nullptr);

    // x sits below b, which sits below p, so this would close a loop. The call is refused with one
    // message and p remains a root.
    parent.SetParent(kids[1]->GetChild(0));
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(world.GetLogger().Captured().size(), 1u);

    // Scene roots have sibling order too.
    EXPECT_EQ(parent.GetSiblingIndex(), 0);
}

TEST(TransformTest, ADerivedTransformReplacesThePlainOneKeepingTheHierarchy) {
    World world;
    struct RectLike : Transform {
        float Width = 100.0f;
    };
    GameObject* parent = GameObject::Create("p");
    GameObject* object = GameObject::Create("o");
    GameObject* child = GameObject::Create("c");
    object->GetTransform().SetParent(&parent->GetTransform());
    child->GetTransform().SetParent(&object->GetTransform());
    object->GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});

    // Adding a type derived from Transform swaps out the existing transform. The links held by
    // parent and child are redirected to the new one, so a Transform reference taken before this
    // call no longer names the object's transform.
    auto* rect = object->AddComponent<RectLike>();
    EXPECT_EQ(&object->GetTransform(), rect);
    EXPECT_EQ(rect->Parent(), &parent->GetTransform());
    EXPECT_EQ(parent->GetTransform().GetChild(0), rect);
    EXPECT_EQ(child->GetTransform().Parent(), rect);
    EXPECT_TRUE(Near(rect->LocalPosition(), {1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(object->GetComponent<RectLike>(), rect);
    EXPECT_EQ(object->Components().size(), 1u);
}

TEST(GameObjectTest, LayerRangeIsChecked) {
    World world;
    world.GetLogger().SetEcho(false);
    world.GetLogger().SetCapture(true);
    GameObject* object = GameObject::Create("o");
    object->SetLayer(9);
    // Both out-of-range values are refused with a message each, and the layer keeps the last
    // accepted value, 9.
    object->SetLayer(32);
    object->SetLayer(-1);
    EXPECT_EQ(object->Layer(), 9);
    EXPECT_EQ(world.GetLogger().Captured().size(), 2u);
    EXPECT_EQ(object->Tag(), "Untagged");
}

}  // namespace
