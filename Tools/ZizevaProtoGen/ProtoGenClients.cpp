// Per service: the client class, declared in the header of the service's .proto file after its messages,
// and its members in a source of their own. Every per-RPC member is the Connect call template instantiated
// for the method's request and response structs; what the generator decides per method is only its name,
// path, message types and side-effect-free flag.

#include "ProtoGenEmit.h"
#include "ProtoGenWriter.h"

#include <set>

namespace ProtoGen
{
	namespace
	{
		/** The names every client has besides its RPCs; a method of the service may not take one of them. */
		const std::set<std::string> ClientMemberNames = {
			"StaticServiceName", "GetServiceName", "AddDefaultHeader", "AddDefaultHeaders", "SetDefaultHeaders",
			"ClearHeader", "ClearHeaders", "GetDefaultHeaders", "AddInterceptor", "ClearInterceptors", "GetInterceptors",
			"SetDefaultRetryPolicy", "AdoptDefaultRetryPolicy", "Transport", "DefaultHeaders", "DefaultRetryPolicy",
			"Interceptors"};

		std::vector<std::string> CommentOf(const pb::ServiceDescriptor* Service)
		{
			pb::SourceLocation Location;
			return Service->GetSourceLocation(&Location) ? CommentLines(Location) : std::vector<std::string>();
		}

		std::vector<std::string> CommentOf(const pb::MethodDescriptor* Method)
		{
			pb::SourceLocation Location;
			return Method->GetSourceLocation(&Location) ? CommentLines(Location) : std::vector<std::string>();
		}

		/** The method's call type, FConnectCall over its request and response structs. */
		std::string CallType(const pb::MethodDescriptor* Method)
		{
			return "FConnectCall<" + StructName(Method->input_type()) + ", " + StructName(Method->output_type()) + ">";
		}

		std::string CompletionType(const pb::MethodDescriptor* Method)
		{
			return "TFunction<void(const TProtoResult<" + StructName(Method->output_type()) + ">&)>";
		}

		void CheckService(const pb::ServiceDescriptor* Service)
		{
			std::set<std::string> Seen = ClientMemberNames;
			for (int Index = 0; Index < Service->method_count(); ++Index)
			{
				const pb::MethodDescriptor* Method = Service->method(Index);
				if (Method->client_streaming() || Method->server_streaming())
				{
					throw FGenError("method " + Method->full_name() + ": only unary methods get client members");
				}
				if (!Seen.insert(Method->name()).second)
				{
					throw FGenError("service " + Service->full_name() + ": the name " + Method->name() + " is used twice");
				}
			}
		}

		void WriteClientClass(FCodeWriter& Out, const pb::ServiceDescriptor* Service)
		{
			CheckService(Service);
			const std::string Name = ClientName(Service);
			std::vector<std::string> Comment = CommentOf(Service);
			if (!Comment.empty())
			{
				Comment.push_back("");
			}
			Comment.push_back("The client of " + Quote(Service->full_name()) + " over a shared transport. Copies of a client share");
			Comment.push_back("its transport, default headers and interceptors, and so does every call it makes; the default");
			Comment.push_back("retry policy is copied into each call it makes. Per RPC the first method makes the call and");
			Comment.push_back("returns it unstarted; the second also hands every result to OnComplete and starts it.");
			Out.Line("/**");
			for (const std::string& Line : Comment)
			{
				Out.Line(Line.empty() ? " *" : " * " + Line);
			}
			Out.Line(" */");
			Out.Line("class ZIZEVAPROTO_API " + Name + " : public IConnectServiceClient");
			Out.Open();
			Out.Label("public:");
			Out.Line("/** A client on Transport with no default headers, no interceptors and no default retry policy. */");
			Out.Line("explicit " + Name + "(TSharedRef<FConnectTransport> InTransport);");
			Out.Line(Name + "(const " + Name + "& Other);");
			Out.Line(Name + "(" + Name + "&& Other);");
			Out.Line(Name + "& operator=(const " + Name + "& Other);");
			Out.Line(Name + "& operator=(" + Name + "&& Other);");
			Out.Line("virtual ~" + Name + "() override;");
			Out.Line();
			Out.Line("/** " + Quote(Service->full_name()) + " */");
			Out.Line("static FName StaticServiceName();");
			Out.Line("virtual FName GetServiceName() const override;");
			Out.Line();
			Out.Line("/** Sets one default header; an existing one whose name matches ignoring case is replaced, name included. */");
			Out.Line(Name + "& AddDefaultHeader(const FString& Name, const FString& Value);");
			Out.Line("/** Sets each pair as AddDefaultHeader does; other default headers stay. */");
			Out.Line(Name + "& AddDefaultHeaders(const TMap<FString, FString>& Headers);");
			Out.Line("/** The default headers become exactly Headers, for every client and call that shares them. */");
			Out.Line("virtual void SetDefaultHeaders(TMap<FString, FString> Headers) override;");
			Out.Line("/** Removes the default header of that name, compared ignoring case. */");
			Out.Line("void ClearHeader(const FString& Name);");
			Out.Line("void ClearHeaders();");
			Out.Line("const TMap<FString, FString>& GetDefaultHeaders() const;");
			Out.Line();
			Out.Line("/** Appended to the shared list; reaches the calls that begin afterwards. */");
			Out.Line("virtual void AddInterceptor(TSharedRef<IConnectInterceptor> Interceptor) override;");
			Out.Line("void ClearInterceptors();");
			Out.Line("const TArray<TSharedRef<IConnectInterceptor>>& GetInterceptors() const;");
			Out.Line();
			Out.Line("/** Copied into every call made afterwards; unset clears it. */");
			Out.Line("virtual void SetDefaultRetryPolicy(TOptional<FConnectRetryPolicy> Policy) override;");
			for (int Index = 0; Index < Service->method_count(); ++Index)
			{
				const pb::MethodDescriptor* Method = Service->method(Index);
				const std::string Request = StructName(Method->input_type());
				Out.Line();
				std::vector<std::string> MethodComment = CommentOf(Method);
				if (Method->options().idempotency_level() == pb::MethodOptions::NO_SIDE_EFFECTS)
				{
					if (!MethodComment.empty())
					{
						MethodComment.push_back("");
					}
					MethodComment.push_back("Free of side effects: may go as GET, is retried under the default policy and parks while offline.");
				}
				if (!MethodComment.empty())
				{
					Out.Line("/**");
					for (const std::string& Line : MethodComment)
					{
						Out.Line(Line.empty() ? " *" : " * " + Line);
					}
					Out.Line(" */");
				}
				Out.Line("TSharedRef<" + CallType(Method) + "> " + Method->name() + "(" + Request + " Request);");
				Out.Line("TSharedRef<" + CallType(Method) + "> " + Method->name() + "(" + Request + " Request, "
					+ CompletionType(Method) + " OnComplete);");
			}
			Out.Line();
			Out.Label("private:");
			Out.Line("/** Copies the default retry policy, if any, into a new call whose policy is none or the client's. */");
			Out.Line("void AdoptDefaultRetryPolicy(FConnectRetryPolicy& CallPolicy, uint8& CallRetrySource) const;");
			Out.Line();
			Out.Line("TSharedRef<FConnectTransport> Transport;");
			Out.Line("TSharedRef<TMap<FString, FString>> DefaultHeaders;");
			Out.Line("TOptional<FConnectRetryPolicy> DefaultRetryPolicy;");
			Out.Line("TSharedRef<TArray<TSharedRef<IConnectInterceptor>>> Interceptors;");
			Out.Close("};");
			Out.Line();
		}

		void WriteClientMembers(FCodeWriter& Out, const pb::ServiceDescriptor* Service)
		{
			const std::string Name = ClientName(Service);
			Out.Line("// " + Name);
			Out.Line();
			Out.Line(Name + "::" + Name + "(TSharedRef<FConnectTransport> InTransport)");
			Out.Line("\t: Transport(MoveTemp(InTransport))");
			Out.Line("\t, DefaultHeaders(MakeShared<TMap<FString, FString>>())");
			Out.Line("\t, Interceptors(MakeShared<TArray<TSharedRef<IConnectInterceptor>>>())");
			Out.Open().Close();
			Out.Line();
			Out.Line(Name + "::" + Name + "(const " + Name + "& Other)");
			Out.Line("\t: Transport(Other.Transport)");
			Out.Line("\t, DefaultHeaders(Other.DefaultHeaders)");
			Out.Line("\t, DefaultRetryPolicy(Other.DefaultRetryPolicy)");
			Out.Line("\t, Interceptors(Other.Interceptors)");
			Out.Open().Close();
			Out.Line();
			Out.Line("// The shared objects stay shared with Other as well; only the policy moves.");
			Out.Line(Name + "::" + Name + "(" + Name + "&& Other)");
			Out.Line("\t: Transport(Other.Transport)");
			Out.Line("\t, DefaultHeaders(Other.DefaultHeaders)");
			Out.Line("\t, DefaultRetryPolicy(MoveTemp(Other.DefaultRetryPolicy))");
			Out.Line("\t, Interceptors(Other.Interceptors)");
			Out.Open().Close();
			Out.Line();
			Out.Line(Name + "& " + Name + "::operator=(const " + Name + "& Other)");
			Out.Open();
			Out.Line("Transport = Other.Transport;");
			Out.Line("DefaultHeaders = Other.DefaultHeaders;");
			Out.Line("Interceptors = Other.Interceptors;");
			Out.Line("if (this != &Other)");
			Out.Open();
			Out.Line("DefaultRetryPolicy = Other.DefaultRetryPolicy;");
			Out.Close();
			Out.Line("return *this;");
			Out.Close();
			Out.Line();
			Out.Line(Name + "& " + Name + "::operator=(" + Name + "&& Other)");
			Out.Open();
			Out.Line("Swap(Transport, Other.Transport);");
			Out.Line("Swap(DefaultHeaders, Other.DefaultHeaders);");
			Out.Line("Swap(Interceptors, Other.Interceptors);");
			Out.Line("DefaultRetryPolicy = MoveTemp(Other.DefaultRetryPolicy);");
			Out.Line("return *this;");
			Out.Close();
			Out.Line();
			Out.Line(Name + "::~" + Name + "() = default;");
			Out.Line();
			Out.Line("FName " + Name + "::StaticServiceName()");
			Out.Open().Line("return FName(TEXT(" + Quote(Service->full_name()) + "));").Close();
			Out.Line();
			Out.Line("FName " + Name + "::GetServiceName() const");
			Out.Open().Line("return StaticServiceName();").Close();
			Out.Line();
			Out.Line(Name + "& " + Name + "::AddDefaultHeader(const FString& Name, const FString& Value)");
			Out.Open().Line("DefaultHeaders->Add(Name, Value);").Line("return *this;").Close();
			Out.Line();
			Out.Line(Name + "& " + Name + "::AddDefaultHeaders(const TMap<FString, FString>& Headers)");
			Out.Open();
			Out.Line("// Merging the map into itself would change nothing.");
			Out.Line("if (&Headers != &DefaultHeaders.Get())");
			Out.Open();
			Out.Line("for (const TPair<FString, FString>& Header : Headers)");
			Out.Open().Line("DefaultHeaders->Add(Header.Key, Header.Value);").Close();
			Out.Close();
			Out.Line("return *this;");
			Out.Close();
			Out.Line();
			Out.Line("void " + Name + "::SetDefaultHeaders(TMap<FString, FString> Headers)");
			Out.Open().Line("*DefaultHeaders = MoveTemp(Headers);").Close();
			Out.Line();
			Out.Line("void " + Name + "::ClearHeader(const FString& Name)");
			Out.Open().Line("DefaultHeaders->Remove(Name);").Close();
			Out.Line();
			Out.Line("void " + Name + "::ClearHeaders()");
			Out.Open().Line("DefaultHeaders->Reset();").Close();
			Out.Line();
			Out.Line("const TMap<FString, FString>& " + Name + "::GetDefaultHeaders() const");
			Out.Open().Line("return DefaultHeaders.Get();").Close();
			Out.Line();
			Out.Line("void " + Name + "::AddInterceptor(TSharedRef<IConnectInterceptor> Interceptor)");
			Out.Open().Line("Interceptors->Add(MoveTemp(Interceptor));").Close();
			Out.Line();
			Out.Line("void " + Name + "::ClearInterceptors()");
			Out.Open().Line("Interceptors->Empty();").Close();
			Out.Line();
			Out.Line("const TArray<TSharedRef<IConnectInterceptor>>& " + Name + "::GetInterceptors() const");
			Out.Open().Line("return Interceptors.Get();").Close();
			Out.Line();
			Out.Line("void " + Name + "::SetDefaultRetryPolicy(TOptional<FConnectRetryPolicy> Policy)");
			Out.Open().Line("DefaultRetryPolicy = MoveTemp(Policy);").Close();
			Out.Line();
			Out.Line("void " + Name + "::AdoptDefaultRetryPolicy(FConnectRetryPolicy& CallPolicy, uint8& CallRetrySource) const");
			Out.Open();
			Out.Line("if (DefaultRetryPolicy.IsSet() && (CallRetrySource == EConnectRetrySource::None || CallRetrySource == EConnectRetrySource::ClientDefault))");
			Out.Open();
			Out.Line("CallPolicy = DefaultRetryPolicy.GetValue();");
			Out.Line("CallRetrySource = EConnectRetrySource::ClientDefault;");
			Out.Close();
			Out.Close();
			Out.Line();

			for (int Index = 0; Index < Service->method_count(); ++Index)
			{
				const pb::MethodDescriptor* Method = Service->method(Index);
				const std::string Request = StructName(Method->input_type());
				const std::string Response = StructName(Method->output_type());
				const std::string Call = CallType(Method);
				const bool bNoSideEffects = Method->options().idempotency_level() == pb::MethodOptions::NO_SIDE_EFFECTS;
				const std::string Path = "/" + Service->full_name() + "/" + Method->name();

				Out.Line("TSharedRef<" + Call + "> " + Name + "::" + Method->name() + "(" + Request + " Request)");
				Out.Open();
				Out.Line("TSharedRef<" + Call + "> NewCall = MakeShared<" + Call + ">(Transport, FString(TEXT(" + Quote(Path)
					+ ")), MoveTemp(Request), DefaultHeaders, " + (bNoSideEffects ? "true" : "false") + ", Interceptors);");
				Out.Line("AdoptDefaultRetryPolicy(NewCall->RetryPolicy, NewCall->RetrySource);");
				Out.Line("return NewCall;");
				Out.Close();
				Out.Line();
				Out.Line("TSharedRef<" + Call + "> " + Name + "::" + Method->name() + "(" + Request + " Request, "
					+ CompletionType(Method) + " OnComplete)");
				Out.Open();
				Out.Line("TSharedRef<" + Call + "> NewCall = " + Method->name() + "(MoveTemp(Request));");
				Out.Line("NewCall->OnComplete.AddLambda([Callback = MoveTemp(OnComplete)](const TProtoResult<" + Response + ">& Result)");
				Out.Open();
				Out.Line("if (Callback)");
				Out.Open().Line("Callback(Result);").Close();
				Out.Close("});");
				Out.Line("return NewCall->Start();");
				Out.Close();
				Out.Line();
			}
		}
	}

	std::string ClientName(const pb::ServiceDescriptor* Service)
	{
		return "F" + TypePrefix(Service->file()->package()) + Service->name() + "Client";
	}

	std::vector<std::string> ClientHeaderIncludes(const pb::FileDescriptor* File)
	{
		if (File->service_count() == 0)
		{
			return {};
		}
		return {"Connect/ZizevaConnectCall.h", "Connect/ZizevaConnectServiceClient.h"};
	}

	std::string EmitClientDeclarations(const pb::FileDescriptor* File)
	{
		FCodeWriter Out;
		for (int Index = 0; Index < File->service_count(); ++Index)
		{
			WriteClientClass(Out, File->service(Index));
		}
		return Out.Text();
	}

	std::string EmitClientSource(const pb::FileDescriptor* File)
	{
		FCodeWriter Out;
		Out.Line(GeneratedMarker(File->name()));
		Out.Line("#include \"" + FileStem(File) + ".h\"");
		Out.Line();
		for (int Index = 0; Index < File->service_count(); ++Index)
		{
			WriteClientMembers(Out, File->service(Index));
		}
		std::string Text = Out.Text();
		while (Text.size() >= 2 && Text[Text.size() - 1] == '\n' && Text[Text.size() - 2] == '\n')
		{
			Text.pop_back();
		}
		return Text;
	}

	std::vector<std::string> EmitClientTestList(const std::vector<FEmbeddedFile>& Embedded, int Parts)
	{
		std::vector<FListRow> Rows;
		for (const FEmbeddedFile& File : Embedded)
		{
			for (int ServiceIndex = 0; ServiceIndex < File.File->service_count(); ++ServiceIndex)
			{
				const pb::ServiceDescriptor* Service = File.File->service(ServiceIndex);
				for (int Index = 0; Index < Service->method_count(); ++Index)
				{
					const pb::MethodDescriptor* Method = Service->method(Index);
					Rows.push_back({FileStem(File.File) + ".h",
						"MakeRpc<" + ClientName(Service) + ", " + StructName(Method->input_type()) + ", " + StructName(Method->output_type()) + ">("
							+ Quote(Method->name()) + ", " + Quote(ClientName(Service)) + ", &" + ClientName(Service) + "::" + Method->name() + ", &"
							+ ClientName(Service) + "::" + Method->name() + ")"});
				}
			}
		}
		return EmitSplitList("ClientTestRpcs.h", "ZizevaClientTest", "FRpc", "AllRpcs", Rows, Parts);
	}
}
