// The one record of what the plugin still owes the service: a clear of a presence or a host session, a lease's release,
// a command's result, a scene's picture set again. Each word is kept here, not by whoever asked for it, names the service
// and the user it is for, and goes as that user through busy answers, sign-outs and other users' sign-ins, until the
// service answers it or it no longer matters. What the exit cannot send is written down, and goes at the next start once
// its user is signed in there.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Misc/DateTime.h"
#include "Templates/SharedPointer.h"

class FConnectCallCore;
class IConnectInterceptor;
class FZizevaApi;
class FZizevaSession;
struct FZizevaProtoError;

/**
 * One sign-in of the session, as the work that outlives it knows it (FZizevaOwed::CurrentSignIn): while it lasts its calls
 * carry the session's own token; once it has ended they carry the token it ended with, and, ended with none, they do not
 * go.
 */
struct FZizevaSignIn
{
	bool bEnded = false;
	/** The access token it ended with; empty while it lasts, or when it ended with none left. Never written anywhere. */
	FString AccessToken;
	/** Its user, once the editor knows it (FZizevaOwed::NameUser); empty before. */
	FString UserId;
};

/** What an owed word asks of the service. */
enum class EZizevaOwedCall : uint8
{
	/** ClearPresence: the user's presence on a project ends. */
	ClearPresence,
	/** ClearHostSession: the editor's host session ends. */
	ClearHostSession,
	/** ReleaseSequence: the edit lease of a sequence is given back. */
	ReleaseSequence,
	/** ReportCommandResult: a host command's result. */
	ReportCommandResult,
	/** UpdateScene, once the scene has been read (GetProject): the scene's picture set again, only while it shows one of
	 *  the pictures that an earlier send may have set after it (FZizevaOwedWord::Undoers). */
	SetSceneAgain,
	/** PlaceHostImages: a storyboard panel's picture set again. */
	SetPanelAgain,
};

/** One word the plugin owes the service, as it is kept and written down: no secret among it. */
struct ZIZEVA_API FZizevaOwedWord
{
	EZizevaOwedCall Call = EZizevaOwedCall::ClearPresence;
	/** What it is about: a word of the same thing owed later takes its place. Compared ignoring case. */
	FString Thing;
	/** The user it goes as; empty while the sign-in's user is not known (FZizevaOwed::NameUser names it). */
	FString UserId;
	/** The service it is owed to (the API base URL); the record's own when it is owed. */
	FString Service;
	/** The request, in its message's JSON form. */
	FString Request;
	/** For SetSceneAgain: the pictures an earlier send may have set on the scene after this one. */
	TArray<FString> Undoers;
	/** Not to go before this (UTC); unset, at once. */
	FDateTime NotBefore;
	/** How the log names it ("presence", "host session", "lease", ...). */
	FString What;

	/** The call's name in the written-down record ("ClearPresence", ...), and back; false for a name that is none. */
	static const TCHAR* CallName(EZizevaOwedCall InCall);
	static bool CallFromName(const FString& Name, EZizevaOwedCall& OutCall);
	/** The deed, as the log says it was not done ("cleared", "released", "reported", "set again"). */
	static const TCHAR* DoneWord(EZizevaOwedCall InCall);
};

/** What the asker adds to a word while the editor runs (none of it is written down). */
struct FZizevaOwedHooks
{
	/** Run on each call of the word before it starts (a withdrawal ordered after the announces on their way). */
	TFunction<void(const TSharedRef<FConnectCallCore>&)> BeforeStart;
	/** Asked before each send after the first: false once the word no longer matters (a later word of the same thing). */
	TFunction<bool()> StillMatters;
	/** Says in the asker's own log how one call of it ended (the call, and its result's outcome, error and whether an HTTP
	 *  answer came); unset, the record says it. */
	TFunction<void(const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered)> Said;
};

/**
 * The record. Each word goes at once as it is owed (or at its NotBefore), on a call that rides out a busy service or a
 * broken line on the one ride-out schedule (FConnectRideOut) and goes as soon as the line is back; a call that ends still
 * without the service's result or refusal is followed by another, every few seconds, for as long as the editor runs. Each
 * attempt goes as the word's user: with the session's token while the session is signed in as that user, else with the
 * token that user's sign-in ended with (in memory only); with neither, or once the service refused that token, it waits
 * for that user's sign-in. It ends when the service answers it (a result or a refusal, by FConnectAnswers), unless a call
 * sent before it may still undo it (FConnectCallCore::bMayBeUndone): it goes once more when that can no longer land. It
 * ends too once it no longer matters (FZizevaOwedHooks::StillMatters). At the exit every word that can go goes once among
 * the exit's own calls (SendAtExit), and what is left is written down (WriteDown) in the file KeepIn named, keyed by
 * service and user, and read back at the next start. Game thread.
 */
class ZIZEVA_API FZizevaOwed : public TSharedFromThis<FZizevaOwed>
{
public:
	/** The record of the API holder, whose clients its words go through, and of its session. */
	static TSharedRef<FZizevaOwed> Create(const TSharedRef<FZizevaApi>& InApi, const TSharedPtr<FZizevaSession>& InSession);
	~FZizevaOwed();

	/** How long one call of a word goes on, with its sends again, before the record follows it with another. */
	static constexpr double CallSeconds = 30.0;
	/** The words the written-down record holds at most, and the characters of one request at most. */
	static constexpr int32 MaxWritten = 256;
	static constexpr int32 MaxRequestChars = 64 * 1024;
	/** The written-down record's file name in the state folder. */
	static const TCHAR* const FileName;

	// Sign-ins

	/** The session's sign-in as it is now: the one that ended last while no other has begun (the session signed out, or
	 *  still ending it), else the one that lasts. */
	TSharedRef<FZizevaSignIn> CurrentSignIn();
	/** The session's sign-in ends (at its sign-out, its token InAccessToken still held; or with none left): the words of it
	 *  carry that token from now on. Nothing happens for one that has ended already. */
	void EndSignIn(const FString& InAccessToken);
	/** The current sign-in's user is InUserId: its words owed before it was known are that user's, and the words waiting
	 *  for that user's sign-in go. */
	void NameUser(const FString& InUserId);
	/** Signed in as InUserId, as far as the record knows the sign-in's user (false for an empty one). */
	bool IsSignedInAs(const FString& InUserId) const;
	/** Makes each attempt of a call it is added to go as the sign-in: with the session's own token while it lasts, then with
	 *  the token it ended with; one due after it ended with none is not sent, and the call ends there as the plugin's own
	 *  end, nothing of that attempt gone. */
	static TSharedRef<IConnectInterceptor> GoesAsSignIn(const TSharedRef<FZizevaSignIn>& InSignIn);
	/** GoesAsSignIn on Call, not yet started; a sign-in that has ended with a token puts it on the call itself too, so that
	 *  the session's bearer interceptor lets it go while the session is signed out. */
	static void GoesAs(FConnectCallCore& Call, const TSharedRef<FZizevaSignIn>& InSignIn);

	// Words

	/**
	 * Owes Word as the sign-in InSignIn (null: the latest sign-in of Word.UserId): it takes the place of a word of the same
	 * thing owed before, and goes at once (or at its NotBefore). Word.Service and an empty Word.UserId are filled in.
	 */
	void Owe(FZizevaOwedWord Word, const TSharedPtr<FZizevaSignIn>& InSignIn, FZizevaOwedHooks Hooks = FZizevaOwedHooks());
	/** A later word of the thing was said another way (a later send set the scene): the word owed of it no longer matters. */
	void Forget(const FString& Thing);
	/** Whether a word of the thing is owed. */
	bool Owes(const FString& Thing) const;
	/** The word owed of the thing goes now, unless a call of it is on its way (the service asked for it again). */
	void SendNow(const FString& Thing);
	/** The words owed, as they would be written down. */
	TArray<FZizevaOwedWord> GetWords() const;

	// The exit and the next start

	/**
	 * Where the words are written down at the exit (a state file; empty: nowhere). The words a record there holds are read
	 * now and owed again: each goes once its user is signed in on its service. A file that cannot be read is kept as it is
	 * (and is not written over with nothing).
	 */
	void KeepIn(const FString& InPath);
	/** Called within the exit's calls: every word that can go goes now, once, whatever it waits for. */
	void SendAtExit();
	/** After the exit's wait: says each word left, and writes those of a known user down (KeepIn). No secret is written. */
	void WriteDown();
	/** The written-down record's text of Words, and the words of a text (false with OutError when it is no such record, or
	 *  passes a bound; a word that is not one is skipped, with why in OutSkipped). */
	static FString WriteText(const TArray<FZizevaOwedWord>& Words);
	static bool ReadText(const FString& Text, TArray<FZizevaOwedWord>& OutWords, TArray<FString>& OutSkipped, FString& OutError);

	/** The plugin's own end of an attempt of a word whose user has no sign-in to go with now. */
	static FZizevaProtoError NoSignInOfItsUser();

private:
	struct FEntry;

	FZizevaOwed() = default;

	/** Sends the entry now when it can go (else it waits for its time or its user's sign-in). */
	void Go(const TSharedRef<FEntry>& Entry);
	/** Starts one call of the entry's word (for SetSceneAgain, its read first). */
	void StartCall(const TSharedRef<FEntry>& Entry, const TSharedRef<FConnectCallCore>& Call, const TFunction<void()>& Start);
	void SendRead(const TSharedRef<FEntry>& Entry);
	void SendWord(const TSharedRef<FEntry>& Entry);
	/** The read of a scene before it is set again ended. */
	void EndRead(const TSharedRef<FEntry>& Entry, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered, const FString& Shows, bool bSceneFound);
	/** One call of the entry ended. */
	void End(const TSharedRef<FEntry>& Entry, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered);
	/** The entry goes again at Seconds (FPlatformTime::Seconds). */
	void Again(const TSharedRef<FEntry>& Entry, double Seconds);
	/** The entry is settled: it leaves the record. */
	void Settle(const TSharedRef<FEntry>& Entry);
	/** The token its attempt carries when the session is not signed in as its user; empty: none. */
	FString CarriedToken(const FEntry& Entry) const;
	/** The entry goes now as the session's own sign-in. */
	bool GoesWithSession(const FEntry& Entry) const;
	/** The entry's word is owed to the service the API holder talks to now. */
	bool IsOfService(const FEntry& Entry) const;
	/** The entries waiting for a sign-in that can go now go. */
	void Wake();
	/** Owes the words read back from the file: each goes once its user is signed in on its service. */
	void OweFromFile(TArray<FZizevaOwedWord> Words);
	/** Writes the words read from the file that are still owed back into it (one of them settled). */
	void Rewrite();
	void Save(const TArray<FZizevaOwedWord>& Words);

	TWeakPtr<FZizevaApi> Api;
	/** The service the holder talks to, as last seen. */
	mutable FString ServiceUrl;
	TWeakPtr<FZizevaSession> Session;
	FDelegateHandle TokensChangedHandle;
	FDelegateHandle SigningOutHandle;
	FDelegateHandle SignedOutHandle;
	TArray<TSharedRef<FEntry>> Entries;
	TSharedRef<FZizevaSignIn> SignIn = MakeShared<FZizevaSignIn>();
	/** Of each user, the latest of its sign-ins that ended. */
	TMap<FString, TSharedRef<FZizevaSignIn>> EndedOf;
	FString Path;
	/** The file at Path could not be read: it is not written over with nothing. */
	bool bReadFailed = false;
	/** SendAtExit was called: no word waits for a later send any more. */
	bool bExiting = false;
};
