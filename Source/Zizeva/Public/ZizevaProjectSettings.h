// Project-wide settings of the plugin, kept in the project's default engine config: how stills and clips
// are captured and rendered, how markers behave, the sync's debounce and default target, and the rules
// for object ids.
#pragma once

#include "CoreMinimal.h"
#include "Engine/DeveloperSettings.h"
#include "UObject/SoftObjectPath.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.generated.h"

/** Resolution and render effort of captured stills and rendered clips. */
UENUM()
enum class EZizevaCaptureQuality : uint8
{
	Draft = 0 UMETA(DisplayName = "Draft \u00B7 1280 px", ToolTip = "Stills: 1280 px long edge in the Still Format, no warm-up. Clips: 1280 px MP4 at 4 Mbps, one sample. Clay clips: 1280 px MP4 at 1.5 Mbps. Fastest."),
	Standard = 1 UMETA(DisplayName = "Standard \u00B7 1920 px", ToolTip = "Stills: 1920 px long edge in the Still Format, with a temporal warm-up. Clips: 1920 px MP4 at 9 Mbps, 4 samples. Clay clips: 1920 px MP4 at 3 Mbps."),
	High = 2 UMETA(DisplayName = "High \u00B7 3840 px", ToolTip = "Stills: 3840 px long edge in the Still Format, with a longer warm-up. Clips: 3840 px MP4 at 22 Mbps, 8 samples. Clay clips: 1920 px MP4 at 3 Mbps. Slowest."),
};

/** How a sync renders the stills of markers and keys. */
UENUM()
enum class EZizevaStillRenderer : uint8
{
	SceneCaptureTsr = 0 UMETA(DisplayName = "Scene capture \u00B7 TSR", ToolTip = "Renders in the editor in under a second. Temporal Super Resolution resolves edges and dithered foliage during the warm-up."),
	SceneCaptureTaa = 1 UMETA(DisplayName = "Scene capture \u00B7 TAA", ToolTip = "Renders in the editor in under a second. Temporal AA averages the warm-up frames evenly, so edges are smooth and fine detail is softer than with TSR."),
	SceneCaptureFxaa = 2 UMETA(DisplayName = "Scene capture \u00B7 FXAA", ToolTip = "Renders one frame with no warm-up, the fastest option. Edges and dithered foliage stay aliased."),
	MovieRenderQueue = 3 UMETA(DisplayName = "Movie Render Queue", ToolTip = "Syncs the TSR still first, then renders the stills again in a play session, which adds seconds to each sync. The still matches a rendered clip frame for frame."),
};

/** File format of the still and its clay pass. The depth and object_id passes are always PNG. */
UENUM()
enum class EZizevaStillFormat : uint8
{
	Png = 0 UMETA(DisplayName = "PNG", ToolTip = "Lossless. Keeps every pixel. The file is several times larger than a JPEG."),
	Jpeg = 1 UMETA(DisplayName = "JPEG", ToolTip = "Quality 95. Several times smaller than PNG, so a sync uploads faster."),
};

/** What the capture does when the camera aspect differs from the project aspect. */
UENUM()
enum class EZizevaCaptureAspectPolicy : uint8
{
	Native = 0 UMETA(DisplayName = "Native", ToolTip = "Keep the camera's own aspect ratio. No bars and no crop."),
	Letterbox = 1 UMETA(DisplayName = "Letterbox", ToolTip = "Fit the whole camera view and pad the rest with black bars."),
	Crop = 2 UMETA(DisplayName = "Crop", ToolTip = "Fill the project frame and cut off what falls outside."),
};

/** What happens to the Zizeva scene when its marker is deleted. */
UENUM()
enum class EZizevaMarkerDeletedPolicy : uint8
{
	Ask = 0 UMETA(DisplayName = "Ask each time", ToolTip = "Ask whether to delete the scene each time a marker is deleted."),
	KeepScene = 1 UMETA(DisplayName = "Keep the scene", ToolTip = "Keep the scene in Zizeva. Only its binding to the marker goes."),
	DeleteScene = 2 UMETA(DisplayName = "Delete the scene", ToolTip = "Delete the scene in Zizeva together with the marker."),
};

/** The actor property an object rule matches. */
UENUM()
enum class EZizevaObjectMatch : uint8
{
	Folder = 0 UMETA(ToolTip = "The outliner folder path, such as GEO/Buildings/MainTower."),
	Class = 1 UMETA(ToolTip = "The actor class or one of its parent classes, such as StaticMeshActor or BP_Door_C."),
	Label = 2 UMETA(ToolTip = "The actor label in the outliner."),
	Sublevel = 3 UMETA(ToolTip = "The package of the sublevel or level instance that holds the actor."),
	Tag = 4 UMETA(ToolTip = "One of the actor tags."),
};

/** What an object rule does to the actors it matches. */
UENUM()
enum class EZizevaObjectAction : uint8
{
	Always = 0 UMETA(DisplayName = "Always give an id", ToolTip = "The actor gets its own id whenever it shows in the frame."),
	Never = 1 UMETA(DisplayName = "Never give an id", ToolTip = "The actor never lists. It still hides what is behind it."),
	Group = 2 UMETA(DisplayName = "Group", ToolTip = "All matched actors share one id and list as one object."),
};

/** One project rule for object ids. The first rule that matches an actor decides. */
USTRUCT()
struct ZIZEVA_API FZizevaObjectRule
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, Category = "Objects")
	EZizevaObjectMatch Match = EZizevaObjectMatch::Folder;

	/** Wildcard pattern, not case sensitive: * matches any run of characters, ? one character. */
	UPROPERTY(EditAnywhere, Category = "Objects")
	FString Pattern;

	UPROPERTY(EditAnywhere, Category = "Objects")
	EZizevaObjectAction Action = EZizevaObjectAction::Group;

	/** Name of the group object. Empty uses the last segment of the matched value. */
	UPROPERTY(EditAnywhere, Category = "Objects", meta = (EditCondition = "Action == EZizevaObjectAction::Group"))
	FString GroupName;
};

/** The three capture switches of a project or a sequence. */
struct FZizevaCaptureSwitches
{
	bool bFade = false;
	bool bMotionBlur = false;
	bool bDepthOfField = true;
};

/** The render values of one capture quality. */
struct FZizevaCaptureQualityValues
{
	/** Long edge of a captured still, pixels. */
	int32 StillLongEdge = 0;
	/** Warm-up frames of a still capture. */
	int32 StillWarmUpFrames = 0;
	/** Long edge of a rendered clip, pixels. */
	int32 ClipLongEdge = 0;
	/** Frames rendered before each clip starts. */
	int32 ClipWarmUpFrames = 0;
	/** Samples per clip frame. */
	int32 ClipSamples = 0;
	/** Average bitrate of a clip, Mbit/s. */
	float ClipAverageMbps = 0.0f;
	/** Maximum bitrate of a clip, Mbit/s. */
	float ClipMaxMbps = 0.0f;
	/** Average bitrate of a clay clip, Mbit/s. */
	float ClayAverageMbps = 0.0f;
	/** Maximum bitrate of a clay clip, Mbit/s. */
	float ClayMaxMbps = 0.0f;
};

/** Project-wide Zizeva settings, checked in with the project. */
UCLASS(config = Engine, defaultconfig, meta = (DisplayName = "Zizeva"))
class ZIZEVA_API UZizevaProjectSettings : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	/** Resolution and render effort of stills and clips. The advanced fields override single values. */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	EZizevaCaptureQuality CaptureQuality = EZizevaCaptureQuality::Standard;

	/** How a sync renders the stills of markers and keys. Under Movie Render Queue, Send keeps the TSR scene capture. */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	EZizevaStillRenderer StillRenderer = EZizevaStillRenderer::SceneCaptureTsr;

	/**
	 * File format of the still and its clay pass. JPEG is quality 95. The exact stills of a clip render and the
	 * Movie Render Queue stills take it too. The depth and object ID passes stay PNG.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	EZizevaStillFormat StillFormat = EZizevaStillFormat::Jpeg;

	/** Long edge of the captured still, in pixels. 0 uses the quality preset. */
	UPROPERTY(config, EditAnywhere, AdvancedDisplay, Category = "Capture defaults", meta = (ClampMin = "0", ClampMax = "4096", UIMin = "0", UIMax = "4096"))
	int32 CaptureLongEdge = 0;

	/** What the capture does when the camera aspect differs from the project aspect. Clips frame the same way. */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	EZizevaCaptureAspectPolicy CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Native;

	/**
	 * Passes rendered per marker capture. "beauty" is the scene still and always runs. "depth", "object_id" and
	 * "clay" (grey lit geometry, lighting only) are off by default and upload as extra pass resources when
	 * listed. A sequence can override the passes from the Zizeva menu in Sequencer.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	TArray<FString> CapturePasses = {TEXT("beauty")};

	/**
	 * Shows Sequencer fades in Movie Render Queue stills and clips. Off mutes the Fade tracks of the render copy
	 * and of its shots. A scene capture never shows a fade. Applies to the next capture; a sequence can override it.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults", meta = (DisplayName = "Fade"))
	bool bCaptureFade = false;

	/**
	 * Renders motion blur in Movie Render Queue stills and clips over the temporal samples. Off renders spatial
	 * samples, so moving geometry stays sharp. A scene capture never renders motion blur. Applies to the next
	 * capture; a sequence can override it.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults", meta = (DisplayName = "Motion blur"))
	bool bCaptureMotionBlur = false;

	/**
	 * Renders the camera's depth of field in stills and clips. Off keeps every distance sharp. The depth and
	 * object ID passes are always sharp. Applies to the next capture; a sequence can override it.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults", meta = (DisplayName = "Depth of field"))
	bool bCaptureDepthOfField = true;

	/**
	 * Renders a white-on-black matte of the sequence's animated actors next to each clip and sends it as the
	 * clip's object_id pass, at the clip's size and bitrate. A failed matte never stops the clip. The render
	 * graph path has no matte.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Clip Render")
	bool bClipSubjectMatte = true;

	/**
	 * Renders a Lighting Only clip (grey lit geometry) next to each clip and sends it as the clip's clay pass.
	 * Its long edge stops at 1920 px, at the clay clip bitrate of the quality preset. It costs a second render
	 * per frame. A failed clay clip never stops the clip. The render graph path has none.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Clip Render")
	bool bClipClay = true;

	/**
	 * After a clip render, replaces the raw still of each marker and key with the exact Movie Render Queue frame
	 * in the Still Format, so still and clip match. Needs the Native aspect policy and equal still and clip
	 * sizes. The render graph path keeps the fast captures.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Clip Render")
	bool bClipExactStills = true;

	/**
	 * Sends the visible actors with their stencil ids as marker metadata. Each capture measures them in up to
	 * three half-size id maps. The object settings below decide who gets an id.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults")
	bool bCaptureObjectList = true;

	/** Ticks to wait after a playhead jump before reading pixels. Some media sources need a second tick to decode. */
	UPROPERTY(config, EditAnywhere, Category = "Capture defaults", meta = (ClampMin = "0", ClampMax = "10", UIMin = "0", UIMax = "10"))
	int32 CaptureSettleTicks = 1;

	/** Long edge of a rendered clip and its subject matte, in pixels. 0 uses the quality preset. The clay clip stops at 1920 px. */
	UPROPERTY(config, EditAnywhere, AdvancedDisplay, Category = "Clip Render", meta = (ClampMin = "0", ClampMax = "4096", UIMin = "0", UIMax = "4096"))
	int32 ClipLongEdge = 0;

	/** Frames rendered before each clip starts so temporal effects settle. 0 uses the quality preset. */
	UPROPERTY(config, EditAnywhere, AdvancedDisplay, Category = "Clip Render", meta = (ClampMin = "0", ClampMax = "256", UIMin = "0", UIMax = "256"))
	int32 ClipWarmUpFrames = 0;

	/**
	 * The Movie Render Graph used by "Send with render graph" and, when set, by the clip render. Empty keeps the
	 * built-in clip configuration. Kept as a path so that the runtime module does not depend on the Movie Render
	 * Pipeline modules; readers load it on use and ignore it when it is not a Movie Render Graph configuration.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Render Graph", meta = (AllowedClasses = "/Script/MovieRenderPipelineCore.MovieGraphConfig"))
	FSoftObjectPath RenderGraph;

	/** Snaps a dragged or added marker edge to a camera cut within half a second. Edges land on display frames either way. */
	UPROPERTY(config, EditAnywhere, Category = "Markers", meta = (DisplayName = "Snap marker edges to camera cuts"))
	bool bSnapMarkersToSeconds = true;

	/**
	 * "Markers from camera cuts" first samples low-resolution frames and places automatic keys from them, moving
	 * the playhead while it runs. Off places the markers at once, without keys.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Markers", meta = (DisplayName = "Analyse frames for camera cut markers"))
	bool bAnalyseFramesForSuggestions = true;

	/** What happens to the Zizeva scene when its marker is deleted. */
	UPROPERTY(config, EditAnywhere, Category = "Markers")
	EZizevaMarkerDeletedPolicy MarkerDeletedPolicy = EZizevaMarkerDeletedPolicy::Ask;

	/** What the link dialogs preselect under "Sync to". */
	UPROPERTY(config, EditAnywhere, Category = "Sync")
	EZizevaSyncTarget DefaultSyncTarget = EZizevaSyncTarget::Scenes;

	/** Quiet window, in milliseconds, after the last marker edit before a sync fires. */
	UPROPERTY(config, EditAnywhere, Category = "Sync", meta = (ClampMin = "0", ClampMax = "5000", UIMin = "0", UIMax = "5000"))
	int32 SyncDebounceMs = 300;

	/**
	 * Gives ids first to the actors the focused sequence binds, to pawns and to actors with a visible skeletal
	 * mesh, ahead of larger props. Cameras never count.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Objects")
	bool bSubjectsFirst = true;

	/**
	 * Lists every actor under one outliner folder at this depth as one object named after that folder: 3 makes
	 * GEO/Buildings/MainTower one object, MainTower. 0 turns it off.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Objects", meta = (ClampMin = "0", ClampMax = "16", UIMin = "0", UIMax = "16"))
	int32 GroupFolderDepth = 0;

	/** An object below this share of the frame gets no id of its own. Actors that always get an id, and subjects, are exempt. */
	UPROPERTY(config, EditAnywhere, Category = "Objects", meta = (ClampMin = "0", ClampMax = "0.05", UIMin = "0", UIMax = "0.05"))
	float MinListedShare = 0.0001f;

	/**
	 * Rules by folder, class, label, sublevel or tag. The first match decides. An actor tag "Zizeva.Always",
	 * "Zizeva.Never" or "Zizeva.Group.<Name>" overrides every rule.
	 */
	UPROPERTY(config, EditAnywhere, Category = "Objects")
	TArray<FZizevaObjectRule> Rules;

	/** The live settings: the class default object, loaded from the project's config on first use. */
	static const UZizevaProjectSettings* Get();

	virtual FName GetCategoryName() const override;

	/** The project's fade, motion blur and depth-of-field switches. */
	FZizevaCaptureSwitches CaptureSwitches() const;

	/** The render values of a quality preset; anything but Draft and High gives Standard. */
	static FZizevaCaptureQualityValues QualityPreset(EZizevaCaptureQuality Quality);

	/** The preset of CaptureQuality with the still long edge, clip long edge and clip warm-up overrides applied. */
	FZizevaCaptureQualityValues ResolveQuality() const;
};
