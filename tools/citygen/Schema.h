#pragma once
// Every name the city generator writes into scene and template data: component types, their
// field names, layers, template and material paths. The components live in engine/ and game/;
// when one of them renames a field, this is the one place to follow it.
namespace citygen::schema {

// ---- objects
inline constexpr const char* kName = "name";
inline constexpr const char* kLayer = "layer";
inline constexpr const char* kPosition = "position";
inline constexpr const char* kRotation = "rotation";
inline constexpr const char* kScale = "scale";
inline constexpr const char* kComponents = "components";
inline constexpr const char* kChildren = "children";
inline constexpr const char* kTemplate = "template";
inline constexpr const char* kType = "type";

// ---- layers (data/layers.json)
inline constexpr const char* kLayerDefault = "Default";
inline constexpr const char* kLayerGround = "Ground";  // the walkable floor
inline constexpr int kLayerFood = 8;                   // the edible city

// ---- engine/render
inline constexpr const char* kMeshFilter = "MeshFilter";
inline constexpr const char* kMeshFilterMesh = "mesh";
inline constexpr const char* kMeshRenderer = "MeshRenderer";
inline constexpr const char* kRendererMaterial = "material";
inline constexpr const char* kLight = "Light";
inline constexpr const char* kLightColor = "color";
inline constexpr const char* kLightIntensity = "intensity";
inline constexpr const char* kLightShadows = "shadows";

// ---- engine/physics
inline constexpr const char* kBoxCollider = "BoxCollider";
inline constexpr const char* kBoxSize = "size";
inline constexpr const char* kColliderCenter = "center";

// ---- game/city
inline constexpr const char* kFoodPreset = "FoodPreset";
inline constexpr const char* kFoodPresetType = "foodType";
inline constexpr const char* kField = "Field";
inline constexpr const char* kFieldChunkSize = "chunkSize";
inline constexpr const char* kFieldSideChunks = "sideChunks";
inline constexpr const char* kNanny = "Nanny";

// ---- game/city/road
inline constexpr const char* kRoad = "Road";
inline constexpr const char* kRoadOptimized = "optimized";
inline constexpr const char* kRoadNodes = "nodes";
inline constexpr const char* kRoadEdges = "edges";
inline constexpr const char* kNodePosition = "position";
inline constexpr const char* kNodeRadius = "radius";
inline constexpr const char* kEdgeNode1 = "node1";
inline constexpr const char* kEdgeNode2 = "node2";

// ---- game/city/traffic
inline constexpr const char* kSpawnPoint = "SpawnPoint";
inline constexpr const char* kSpawnPointType = "spawnType";
inline constexpr const char* kSpawnHuman = "Human";
// The road-users asset (pedestrian root, bodies, cars) is a template the traffic code's owner
// authors; a scene places an instance and the entry points at it.
inline constexpr const char* kRoadUsersTemplateNewYork = "templates/traffic/RoadUsers";
inline constexpr const char* kRoadUsersTemplateVillage = "templates/traffic/RoadUsersVillage";
inline constexpr const char* kRoadUsersTemplateMenu = "templates/traffic/RoadUsers";

// ---- the battle set-up a new battle scene starts with (game/battle, game/camera, data/ui)
inline constexpr const char* kSlimeKeeper = "SlimeKeeper";
inline constexpr const char* kKeeperProgress = "slimeProgress";
inline constexpr const char* kKeeperProgressEnemy = "slimeProgressEnemy";
inline constexpr const char* kKeeperCollection = "slimeCollection";
inline constexpr const char* kKeeperField = "field";
inline constexpr const char* kKeeperSpawnPoints = "spawnPoint";
inline constexpr const char* kKeeperEnemyCount = "EnemyCount";
inline constexpr const char* kPlayerTable = "tables/SlimeProgressPlayer";
inline constexpr const char* kEnemyTable = "tables/SlimeProgressEnemy";
inline constexpr const char* kCollectionTable = "tables/SlimeCollection";
inline constexpr const char* kEntryPointGame = "EntryPointGame";
inline constexpr const char* kEntryCarRoad = "carRoad";
inline constexpr const char* kEntryHumanRoad = "humenRoad";
inline constexpr const char* kEntryRoadUsers = "roadUsers";
inline constexpr const char* kEntryGameUI = "gameUI";
inline constexpr const char* kEntryBehaviour = "enemyBehavior";
inline constexpr const char* kBehaviourTable = "tables/EnemyBehavior";
inline constexpr const char* kCheats = "Cheats";
inline constexpr const char* kCameraViewPoint = "CameraViewPoint";
inline constexpr const char* kCameraViewPointCamera = "camera";
inline constexpr const char* kCamera = "Camera";
inline constexpr const char* kCameraFov = "fieldOfView";
inline constexpr const char* kRigidbody = "Rigidbody";
inline constexpr const char* kCapsuleCollider = "CapsuleCollider";
inline constexpr const char* kClipFood = "ClipFood";
inline constexpr const char* kClipFoodAlpha = "alphaMaterial";
inline constexpr const char* kClipFoodStandard = "standardMaterial";
inline constexpr const char* kBattleUITemplate = "ui/battle/BattleUI";

// ---- scene
inline constexpr const char* kSceneName = "name";
inline constexpr const char* kSceneSettings = "settings";
inline constexpr const char* kSceneObjects = "objects";
inline constexpr const char* kSettingsNavigation = "navigation";
inline constexpr const char* kSettingsRender = "render";

// Root objects the generator owns in the files it writes. Everything else in an existing file
// (other roots, other settings keys) belongs to someone else and is kept as it is.
inline constexpr const char* kCityRoot = "City";
inline constexpr const char* kMenuCityRoot = "MenuCity";
// Written once into a new battle scene: the battle entry's object with the field grid and the
// updater, which the battle code extends (entry point, slime keeper). Kept as it is afterwards.
inline constexpr const char* kBattleRoot = "Battle";

// Template and material folders (data-relative).
inline constexpr const char* kPropsTemplateDir = "templates/props";
inline constexpr const char* kMaterialsDir = "materials";

}  // namespace citygen::schema
