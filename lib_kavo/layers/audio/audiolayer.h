// A layer that places one sound on the timeline.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/media/forward.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/swf/forward.h"

// The layer draws nothing into rendered frames: it carries a sound, a keyed volume, a keyed
// jump of the play position, a free text for lip-sync tools, and whether the sound is panned by
// the layer's place. The soundtrack player, the mix-down and the timeline ask it for its sound,
// its volume and stereo position at a frame, the audio time of a frame and its playback rate.
//
// Frames: fAudioLevel follows the layer frame; fJumpToFrame is only read at explicit frames.
class AudioLayer : public KavoLayer {
public:
    AudioLayer();
    // Frees the sound and the SWF sound stream.
    ~AudioLayer() override;

    int32_t LayerType() const override;
    // Reads "{", the audio values and the generic ones up to "}". Loads the sound as soon as its
    // path is read; a file without sound still keeps its path.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own fields, read and written after the generic ones (KavoLayer::Fields); its
    // channel entries come before the base's.
    static const KavoFieldTable<AudioLayer>& OwnFields();
    // Reloads the sound when its file grew since it was loaded.
    void RefreshMedia() override;
    // Moves fAudioLevel to the layer frame, runs the base, then the layer script.
    void SetCurFrame(int32_t frame) override;
    // Nothing in the onion-skin modes; the origin marker and the layer's picture in the current
    // layer's overlay pass; the sound stream of an SWF movie in the SWF pass.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    // Nothing is drawn into frames: the one item only brings the layer to the document's frame.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;
    // The sound's length in document frames, counted from frame 1; -1 without a sound.
    int32_t LayerDuration() override;
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // The base's files, then the sound file into the "Audio" sub-folder.
    void GatherMedia(const char* folder) override;
    // The speed the sound plays at; callers read the waveform over windows of this divided by
    // the frame rate.
    virtual float PlaybackRate();

    // Stores the path and its file's size, then loads the sound: 0, -6 for an empty path, -5
    // when the file yields no samples (the layer then answers as one without sound). Only a
    // regular file is read, since the path comes from a document.
    int32_t SetAudioFile(const char* path, bool reverse);
    // The sound, or null when there is none or it holds no samples.
    QV_SoundFile* LoadedSound() const;
    const QV_Path& AudioFile() const { return fAudioFile; }
    // Every double quote is dropped, so the text can always be written between quotes.
    void SetAudioText(const char* text);
    const QV_String& AudioText() const { return fAudioText; }
    bool SpatialPositioning() const { return fSpatialPositioning; }
    void SetSpatialPositioning(bool on) { fSpatialPositioning = on; }

    // The loudest RMS over windows of one document frame, at least 0.0001, cached until the
    // next sound; 1.0 without a sound.
    float MaxAmplitude();
    // The level has one key only, and it is (near) zero.
    bool IsSilent();
    // The level at a document frame: 0 when the layer is hidden then, never below 0.
    float GetAudioLevel(int32_t frame);
    // The x of the layer's origin through its full transform (the frame's height spans 2
    // units); 0 without spatial positioning.
    float GetStereoPosition(int32_t frame);
    // The time in the sound, in seconds, that a document frame plays: frame 1 plays 0, a jump
    // key at frame d with value v makes d play the audio of frame v, cycle keys repeat.
    float FrameToAudioTime(int32_t frame, float secondsPerFrame);
    // Mean absolute, RMS and peak magnitude over the window from time on, in seconds; 0
    // without a sound.
    float GetAmplitude(float time, float window);
    float GetRMSAmplitude(float time, float window);
    float GetMaxAmplitude(float time, float window);

    // The file's size in bytes when it was last loaded; 0 when it could not be examined.
    int32_t RecordedFileSize() const { return fFileSize; }
    // The sound stream made for SWF output, or null.
    SWFSoundStream SwfSoundStream() const { return fSwfStream; }

    AnimVal fAudioLevel;
    AnimVal fJumpToFrame;
    // The sound file, as the document names it.
    QV_Path fAudioFile;
    // Owned.
    QV_SoundFile* fSound = nullptr;

protected:
    // The length in document frames of a movie the layer plays in a loop; 0 when it plays no
    // looping movie. Image layers showing a looping movie answer it.
    virtual int32_t LoopingMovieFrames();
    // The SWF pass: the sound stream starts at the first exported frame at or after layer
    // frame 1, that far into the sound. The movie is the render's, else the context's.
    void DrawSwfSound(XGraphics* graphics, RenderSettings* settings);

    int32_t fFileSize = 0;
    bool fSpatialPositioning = true;
    QV_String fAudioText;
    // -1 until measured.
    float fPeakAmplitude = -1.0f;
    // The "audio_type" interface picture; not owned, null when no lookup is installed.
    const QV_BaseImage* fLayerPicture = nullptr;
    // Owned; made for the first SWF frame that plays the sound.
    SWFSoundStream fSwfStream = nullptr;
    // The movie the stream was handed to; not owned, only compared.
    SWFMovie fSwfStreamMovie = nullptr;

private:
    bool ReadBlock(QV_IoStream& stream);
    // The document's seconds per frame (1/24 without a document).
    float SecondsPerFrame() const;
};
